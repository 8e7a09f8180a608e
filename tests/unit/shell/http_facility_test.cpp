#include "shell/facilities/facilities.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "support/facility_call.hpp"
#include "support/local_http_server.hpp"

namespace ambrin::shell {
namespace {

using nlohmann::json;

class HttpFacilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs the work at once on the calling thread, so call() finds the answer without waiting.
    add_http_facility(registry_, resources_, [](std::function<void()> work) { work(); });
    local_.server.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
      ++hits_;
      res.status = 201;
      // Sends the request's X-Test back, which proves that configured headers reach the server.
      res.set_header("X-Seen", req.get_header_value("X-Test"));
      res.set_content(req.body, "application/octet-stream");
    });
    local_.server.Post("/hop", [](const httplib::Request&, httplib::Response& res) {
      // A 307 keeps method and body, so /echo still receives a POST with its data.
      res.status = 307;
      res.set_header("Location", "/echo");
    });
    local_.server.Post("/away", [this](const httplib::Request&, httplib::Response& res) {
      res.status = 307;
      // Worked out when a request arrives, because the port is read from the running server.
      res.set_header("Location", local_url("127.0.0.1"));
    });
    local_.start();
  }
  Result<json> call(const std::string& op, json args) {
    auto answer = testing::call_facility(registry_, "plugin:http|" + op, std::move(args));
    EXPECT_TRUE(answer.has_value()) << op;
    return answer ? *answer : Result<json>(err("no answer"));
  }
  std::string local_url(const std::string& host) {
    return "http://" + host + ":" + std::to_string(local_.port()) + "/echo";
  }

  FacilityRegistry registry_;
  ResourceTable resources_;
  testing::LocalHttpServer local_;
  // Atomic because the server's handlers run on other threads than the test.
  std::atomic<int> hits_ = 0;
};

TEST_F(HttpFacilityTest, SendsARequestToLocalhostAndReadsTheBody) {
  auto rid = call("fetch", {{"clientConfig",
                             {{"method", "post"},
                              {"url", local_url("localhost")},
                              {"headers", json::array({json::array({"X-Test", "yes"})})},
                              {"data", {104, 0, 105}}}}});
  ASSERT_TRUE(rid.ok()) << rid.error();
  auto response = call("fetch_send", {{"rid", *rid}});
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ((*response)["status"], 201) << response->dump();
  EXPECT_EQ((*response)["url"], local_url("localhost"));
  // Header names come back in lower case. Each header is an array of two strings, which is also
  // what these braces build.
  EXPECT_TRUE(std::find((*response)["headers"].begin(), (*response)["headers"].end(),
                        json{"x-seen", "yes"}) != (*response)["headers"].end());
  auto body = call("fetch_read_body", {{"rid", (*response)["rid"]}});
  ASSERT_TRUE(body.ok()) << body.error();
  EXPECT_EQ(*body, json({104, 0, 105}));
  // Reading the body uses up its id, so a second read fails.
  EXPECT_EQ(call("fetch_read_body", {{"rid", (*response)["rid"]}}).error(),
            "resource id " + (*response)["rid"].dump() + " is invalid");
}

TEST_F(HttpFacilityTest, AddressesOutsideTheScopeAreRefusedWithoutARequest) {
  // The refused addresses differ from the scope in host, in scheme, or in both host and port. In
  // the third, "localhost" and the port stand before the "@" and are user information; the host is
  // 127.0.0.1. "fetch" refuses them itself, so there is no id to send.
  for (auto url : {local_url("127.0.0.1"), "https://localhost:" + std::to_string(local_.port()),
                   "http://localhost:" + std::to_string(local_.port()) + "@127.0.0.1/echo",
                   std::string("http://example.com/")}) {
    auto answer = call("fetch", {{"clientConfig", {{"method", "POST"}, {"url", url}}}});
    ASSERT_FALSE(answer.ok()) << url;
    EXPECT_EQ(answer.error(), "url not allowed on the configured scope: " + url);
  }
  EXPECT_EQ(hits_, 0);
}

TEST_F(HttpFacilityTest, RedirectsAreFollowedOnlyWithinTheScope) {
  auto hop = call("fetch", {{"clientConfig",
                             {{"method", "POST"},
                              {"url", "http://localhost:" + std::to_string(local_.port()) + "/hop"},
                              {"data", {1}}}}});
  auto response = call("fetch_send", {{"rid", *hop}});
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ((*response)["status"], 201);
  EXPECT_EQ((*response)["url"], local_url("localhost"));
  EXPECT_EQ(call("fetch_read_body", {{"rid", (*response)["rid"]}}).value(), json({1}));
  EXPECT_EQ(hits_, 1);

  auto away =
      call("fetch", {{"clientConfig",
                      {{"method", "POST"},
                       {"url", "http://localhost:" + std::to_string(local_.port()) + "/away"}}}});
  // The first request went out and was redirected, but the new address is checked before it is
  // followed, so hits_ stays at 1.
  EXPECT_EQ(call("fetch_send", {{"rid", *away}}).error(),
            "url not allowed on the configured scope: " + local_url("127.0.0.1"));
  EXPECT_EQ(hits_, 1);
}

TEST_F(HttpFacilityTest, CancelledOrMalformedRequestsAreNotSent) {
  auto rid =
      call("fetch", {{"clientConfig", {{"method", "POST"}, {"url", local_url("localhost")}}}});
  ASSERT_TRUE(rid.ok());
  EXPECT_TRUE(call("fetch_cancel", {{"rid", *rid}}).ok());
  // A cancelled request keeps its id until the next send, which reports the cancellation and uses
  // the id up.
  EXPECT_EQ(call("fetch_send", {{"rid", *rid}}).error(), "Request canceled");
  EXPECT_EQ(call("fetch_send", {{"rid", *rid}}).error(),
            "resource id " + rid->dump() + " is invalid");
  // "fetch" refuses each of these before an id exists: a line break in a header value would start
  // another header, a method may not hold a blank, 256 does not fit a byte, and the address has to
  // be a string.
  for (json config : {json{{"url", local_url("localhost")},
                           {"headers", json::array({json::array({"X-A", "b\r\nX-B: c"})})}},
                      json{{"url", local_url("localhost")}, {"method", "GET /x"}},
                      json{{"url", local_url("localhost")}, {"data", {256}}}, json{{"url", 5}}}) {
    EXPECT_FALSE(call("fetch", {{"clientConfig", config}}).ok()) << config;
  }
  EXPECT_EQ(hits_, 0);
}

}  // namespace
}  // namespace ambrin::shell
