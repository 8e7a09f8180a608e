/*
 * Runs the HTTP client against a small server in the same process and checks what callers get
 * back. The fixture registers two shared routes and starts the server before each test; a test
 * then adds its own routes to the running server. Results have two layers: ok() says whether there
 * is an answer at all, whatever its status, and body_error on an answer from http::Client says
 * that its body broke off. The plain http::get has no such middle state and reports a broken body
 * as a failure.
 */
#include "platform/http_client.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "support/local_http_server.hpp"

namespace ambrin {
namespace {

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    local_.server.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/data");
    });
    local_.server.Get("/data", [](const httplib::Request& req, httplib::Response& res) {
      res.status = 500;
      // Sends the received Authorization header back, so that a test can tell whether it survived
      // the redirect.
      res.set_header("X-Seen-Auth", req.get_header_value("Authorization"));
      // The explicit length keeps the zero byte and the b; built from the bare literal, the string
      // would end after the a.
      res.set_content(std::string("a\0b", 3), "application/octet-stream");
    });
    local_.start();
  }
  std::string url(const std::string& path) { return local_.url(path); }
  testing::LocalHttpServer local_;
};

TEST_F(HttpClientTest, FollowsRedirectsAndKeepsBodyBytesWhateverTheStatus) {
  auto response = http::get(url("/redirect"), {{"Authorization", "Bearer t"}});
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->status, 500);
  EXPECT_EQ(response->body, std::string("a\0b", 3));
  bool saw = false;
  for (const auto& [name, value] : response->headers) {
    // The server sets X-Seen-Auth, yet the match is on lower case: header names are expected to
    // arrive lower-cased.
    if (name == "x-seen-auth") saw = value == "Bearer t";
  }
  EXPECT_TRUE(saw);
}

TEST_F(HttpClientTest, SinkSeesEveryChunkAfterTheHeadersOfTheFinalResponse) {
  local_.server.Get("/stream", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("X-Size", "6");
    res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
      // The offset counts the bytes written so far: 0 gives abc, 3 gives def, and 6 ends the
      // stream.
      if (offset < 6) {
        sink.write(offset == 0 ? "abc" : "def", 3);
      } else {
        sink.done();
      }
      return true;
    });
  });
  std::string seen;
  std::vector<std::pair<long, std::string>> heads;
  auto response = http::send({"GET", url("/stream"), {}, {}},
                             [&](const http::Response& head, std::string_view chunk) {
                               seen.append(chunk);
                               std::string size;
                               for (const auto& [name, value] : head.headers) {
                                 if (name == "x-size") size = value;
                               }
                               heads.emplace_back(head.status, size);
                             });
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(seen, "abcdef");
  EXPECT_EQ(response->body, "abcdef");
  // The number of sink calls is left open, since the transport may join or split chunks, but
  // without one call the loop below would check nothing.
  ASSERT_FALSE(heads.empty());
  for (const auto& head : heads) EXPECT_EQ(head, std::make_pair(200L, std::string("6")));
}

TEST_F(HttpClientTest, OneClientSendsEveryRequestOverOneConnection) {
  std::mutex mutex;
  std::vector<int> ports;
  local_.server.Get("/port", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex);
    // The client's own port stays the same for as long as one connection is reused, so equal ports
    // show the reuse.
    ports.push_back(req.remote_port);
    res.set_content("ok", "text/plain");
  });
  http::Client client;
  // The /redirect in the middle leads to /data with its status 500, and neither may cost the
  // connection.
  for (const char* path : {"/port", "/redirect", "/port"}) {
    auto response = client.send({.url = url(path)});
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_FALSE(response->body_error) << *response->body_error;
  }
  auto last = client.send({.url = url("/port")});
  ASSERT_TRUE(last.ok()) << last.error();
  std::lock_guard lock(mutex);
  ASSERT_EQ(ports.size(), 3u);
  EXPECT_EQ(ports, std::vector<int>(3, ports[0]));
}

TEST_F(HttpClientTest, BodyThatBreaksOffIsAnAnswerWithABodyError) {
  // Announces ten bytes and closes the connection after three.
  local_.server.Get("/partial", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(10, "text/plain", [](size_t, size_t, httplib::DataSink& sink) {
      sink.write("abc", 3);
      return false;
    });
  });
  http::Client client;
  auto answered = client.send({.url = url("/partial")});
  ASSERT_TRUE(answered.ok()) << answered.error();
  EXPECT_EQ(answered->status, 200);
  ASSERT_TRUE(answered->body_error);
  // rfind with position 0 can match only at the start, so this tests for a prefix and leaves the
  // rest of the text open.
  EXPECT_EQ(answered->body_error->rfind("error reading response body", 0), 0u)
      << *answered->body_error;

  // Callers of the plain send see the broken body as a failure.
  auto failed = http::get(url("/partial"));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().rfind("error reading response body", 0), 0u) << failed.error();

  // The same client goes on working.
  auto next = client.send({.url = url("/data")});
  ASSERT_TRUE(next.ok()) << next.error();
  EXPECT_FALSE(next->body_error);
  EXPECT_EQ(next->body, std::string("a\0b", 3));
}

TEST_F(HttpClientTest, ABodyOverItsBoundEndsTheExchangeAtOnce) {
  // Without end: only the bound stops it.
  local_.server.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider(
        "text/plain", [](size_t, httplib::DataSink& sink) { return sink.write("abc", 3); });
  });
  struct Case {
    const char* path;
    std::uint64_t bound;
    bool answered;
  };
  // The bound is inclusive: the three bytes of /data pass at 3 and fail at 2. /endless goes over
  // 4096 with its 1366th piece, at 4098 bytes.
  for (const auto& c :
       {Case{"/data", 3, true}, Case{"/data", 2, false}, Case{"/endless", 4096, false}}) {
    http::Request request{"GET", url(c.path), {}, {}};
    request.max_body_bytes = c.bound;
    auto response = http::send(request);
    ASSERT_EQ(response.ok(), c.answered) << c.path << " " << c.bound;
    if (!c.answered) {
      EXPECT_EQ(response.error(), "error reading response body from url (" + url(c.path) +
                                      "): longer than " + std::to_string(c.bound) + " bytes");
    }
  }
}

TEST_F(HttpClientTest, RedirectToNothingIsNoAnswer) {
  testing::LocalHttpServer stopped;
  stopped.start();
  const std::string dead_url = stopped.url("/gone");
  stopped.stop();
  local_.server.Get("/away", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(dead_url);
  });
  auto response = http::Client().send({.url = url("/away")});
  ASSERT_FALSE(response.ok());
  // The first hop did answer, but the redirect itself is not handed out as the response.
  EXPECT_EQ(response.error().rfind("error sending request", 0), 0u) << response.error();
}

TEST_F(HttpClientTest, RefusedConnectionIsAnError) {
  local_.stop();
  auto response = http::get(url("/data"));
  ASSERT_FALSE(response.ok());
  EXPECT_NE(response.error().find("error sending request"), std::string::npos);
}

}  // namespace
}  // namespace ambrin
