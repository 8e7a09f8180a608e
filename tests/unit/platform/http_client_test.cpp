#include "platform/http_client.hpp"

#include <gtest/gtest.h>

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
      res.set_header("X-Seen-Auth", req.get_header_value("Authorization"));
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
    if (name == "x-seen-auth") saw = value == "Bearer t";
  }
  EXPECT_TRUE(saw);
}

TEST_F(HttpClientTest, SinkSeesEveryChunkAfterTheHeadersOfTheFinalResponse) {
  local_.server.Get("/stream", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("X-Size", "6");
    res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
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
  ASSERT_FALSE(heads.empty());
  for (const auto& head : heads) EXPECT_EQ(head, std::make_pair(200L, std::string("6")));
}

TEST_F(HttpClientTest, RefusedConnectionIsAnError) {
  local_.stop();
  auto response = http::get(url("/data"));
  ASSERT_FALSE(response.ok());
  EXPECT_NE(response.error().find("error sending request"), std::string::npos);
}

}  // namespace
}  // namespace ambrin
