#include "shell/facilities/permissions.hpp"

#include <gtest/gtest.h>

#include <map>

#include "shell/origin.hpp"

namespace ambrin::shell {
namespace {

Invocation call(std::string command, std::string window = "main",
                std::string origin = std::string(kLocalOrigin)) {
  return {std::move(window), std::move(origin), std::move(command), nlohmann::json::object()};
}

TEST(Permissions, GrantsOneHundredFourteenOperationsOfSixteenFacilities) {
  std::map<std::string, int> per_facility;
  for (const auto& id : granted_operations()) {
    ASSERT_EQ(id.rfind("plugin:", 0), 0u) << id;
    per_facility[id.substr(7, id.find('|') - 7)]++;
  }
  EXPECT_EQ(granted_operations().size(), 114u);
  std::map<std::string, int> expected = {
      {"app", 4},    {"event", 4},   {"http", 4},    {"image", 5},     {"log", 1},   {"menu", 22},
      {"opener", 2}, {"path", 8},    {"process", 1}, {"resources", 1}, {"shell", 1}, {"store", 14},
      {"tray", 11},  {"updater", 4}, {"webview", 4}, {"window", 28}};
  EXPECT_EQ(per_facility, expected);
}

TEST(Permissions, EveryGrantedOperationOnlyForBothWindowsFromTheLocalOrigin) {
  for (const auto& id : granted_operations()) {
    EXPECT_TRUE(check_permission(call(id, "main")).ok()) << id;
    EXPECT_TRUE(check_permission(call(id, "settings")).ok()) << id;
    for (auto refused : {call(id, "other"), call(id, "Main"), call(id, ""),
                         call(id, "main", "http://localhost:1420"),
                         call(id, "settings", "https://example.com"), call(id, "main", "null")}) {
      auto result = check_permission(refused);
      ASSERT_FALSE(result.ok()) << id << " " << refused.window_label << " " << refused.origin;
      EXPECT_EQ(result.error(), "Command " + id + " not allowed by ACL");
    }
  }
}

TEST(Permissions, OperationsOutsideTheGrantAreRefusedWithTheirIdentifier) {
  for (std::string id : {"plugin:window|close", "plugin:window|set_size", "plugin:window|create",
                         "plugin:webview|create_webview_window", "plugin:shell|execute",
                         "plugin:shell|spawn", "plugin:shell|stdin_write", "plugin:shell|kill",
                         "plugin:process|exit", "plugin:fs|read_file", "plugin:store|get ",
                         "plugin:Store|get", "plugin:store", "", "plugin:opener|open_path"}) {
    for (auto window : {"main", "settings"}) {
      auto result = check_permission(call(id, window));
      ASSERT_FALSE(result.ok()) << id;
      EXPECT_EQ(result.error(), "Command " + id + " not allowed by ACL");
    }
  }
  EXPECT_EQ(check_permission(call("plugin:window|close")).error(),
            "Command plugin:window|close not allowed by ACL");
}

TEST(Permissions, HttpScopeIsPlainHttpToLocalhostOnAnyPort) {
  std::vector<std::pair<std::string, bool>> cases = {
      {"http://localhost:1598/servers", true},
      {"http://localhost:1/", true},
      {"http://localhost", true},
      {"http://localhost/path?q=1", true},
      {"HTTP://LOCALHOST:8080", true},
      {"http://user@localhost:1598/", true},
      {"https://localhost:1598/", false},
      {"http://127.0.0.1:1598/", false},
      {"http://example.com/", false},
      {"http://localhost.example.com/", false},
      {"http://localhost:1598@example.com/", false},
      {"http://localhost\\@example.com/", false},
      {"http://localhost:abc/", false},
      {"http://localhost:80 /", false},
      {"ftp://localhost/", false},
      {"localhost:1598", false},
      {"", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(http_scope_allows(url), allowed) << url;
}

TEST(Permissions, OpenerScopeIsMailTelephoneAndWeb) {
  std::vector<std::pair<std::string, bool>> cases = {
      {"https://example.com/", true},
      {"http://example.com", true},
      {"mailto:help@example.com", true},
      {"tel:+1234", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com", false},
      {"ambrin://localhost/", false},
      {"/usr/bin/xterm", false},
      {"", false},
      {"https:", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(opener_scope_allows(url), allowed) << url;
}

}  // namespace
}  // namespace ambrin::shell
