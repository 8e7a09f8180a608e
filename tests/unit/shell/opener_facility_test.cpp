#include "shell/facilities/facilities.hpp"

#include <gtest/gtest.h>

#include "support/facility_call.hpp"

namespace ambrin::shell {
namespace {

using nlohmann::json;

class OpenerFacilityTest : public ::testing::Test {
 protected:
  OpenerFacilityTest() {
    add_opener_facilities(registry_, [this](const std::string& uri) -> Result<void> {
      opened_.push_back(uri);
      if (uri.find("fail") != std::string::npos) return err("Failed to open " + uri + ": no");
      return {};
    });
  }
  Result<json> call(const std::string& command, json args) {
    return *testing::call_facility(registry_, command, std::move(args));
  }

  std::vector<std::string> opened_;
  FacilityRegistry registry_;
};

TEST_F(OpenerFacilityTest, ShellOpenTakesOnlyWebMailAndTelephoneAddresses) {
  std::vector<std::pair<std::string, bool>> cases = {
      {"https://example.com/x", true},
      {"http://example.com", true},
      {"mailto:help@example.com", true},
      {"tel:+4912345", true},
      {"file:///etc/passwd", false},
      {"/usr/bin/xterm", false},
      {"javascript:alert(1)", false},
      {"HTTPS://example.com", false},
      {"https://", false},
      {"mailto:", false},
      {"--help", false},
      {"", false},
  };
  for (const auto& [address, allowed] : cases) {
    opened_.clear();
    auto answer = call("plugin:shell|open", {{"path", address}});
    EXPECT_EQ(answer.ok(), allowed) << address;
    if (allowed) {
      EXPECT_EQ(opened_, std::vector<std::string>{address});
    } else {
      EXPECT_TRUE(opened_.empty()) << address;
      EXPECT_EQ(answer.error(), "Not allowed to open path " + address);
    }
  }
}

TEST_F(OpenerFacilityTest, OpenUrlKeepsToTheOpenersScope) {
  for (std::string url : {"https://example.com/", "http://a", "mailto:a@b", "tel:1"}) {
    EXPECT_TRUE(call("plugin:opener|open_url", {{"url", url}}).ok()) << url;
  }
  for (std::string url : {"file:///etc/passwd", "ftp://example.com", "ambrin://localhost/"}) {
    auto answer = call("plugin:opener|open_url", {{"url", url}});
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "Not allowed to open url " + url);
  }
  EXPECT_EQ(opened_.size(), 4u);
}

TEST_F(OpenerFacilityTest, NoChosenProgramNoFilesAndLaunchFailuresAnswered) {
  auto chosen = call("plugin:opener|open_url", {{"url", "https://a"}, {"with", "xterm"}});
  EXPECT_EQ(chosen.error(), "opening with a chosen program is not allowed");
  chosen = call("plugin:shell|open", {{"path", "https://a"}, {"with", "firefox"}});
  EXPECT_EQ(chosen.error(), "opening with a chosen program is not allowed");
  EXPECT_EQ(call("plugin:opener|reveal_item_in_dir", {{"path", "/etc"}}).error(),
            "Not allowed to open path /etc");
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(call("plugin:opener|open_url", {{"url", "https://fail"}}).error(),
            "Failed to open https://fail: no");
}

}  // namespace
}  // namespace ambrin::shell
