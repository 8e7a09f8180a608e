#include "platform/app_paths.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "support/log_capture.hpp"

namespace ambrin {
namespace {

EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(AppPaths, FollowsXdgVariablesAndTheirDefaults) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string data, config;
  } cases[] = {
      {{{"HOME", "/h"}}, "/h/.local/share/id", "/h/.config/id"},
      {{{"HOME", "/h"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c"}}, "/d/id", "/c/id"},
      {{{"HOME", "/h"}, {"XDG_DATA_HOME", "rel"}, {"XDG_CONFIG_HOME", ""}},
       "/h/.local/share/id",
       "/h/.config/id"},
      // Without HOME the XDG variables are enough.
      {{{"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c"}}, "/d/id", "/c/id"},
  };
  for (const auto& c : cases) {
    auto paths = app_paths_from(env_of(c.env), "/opt/ambrin", "id");
    ASSERT_TRUE(paths.ok());
    EXPECT_EQ(paths->app_data(), c.data);
    EXPECT_EQ(paths->app_config_dir(), c.config);
    EXPECT_EQ(paths->log_dir(), std::filesystem::path(c.data) / "logs");
    EXPECT_EQ(paths->resources(), "/opt/ambrin/resources");
  }
}

TEST(AppPaths, RequiresHomeOnlyForAFolderWithoutItsXdgVariable) {
  for (const auto& env : std::vector<std::map<std::string, std::string>>{
           {},
           {{"XDG_DATA_HOME", "/d"}},
           {{"XDG_CONFIG_HOME", "/c"}},
           {{"HOME", ""}, {"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "rel"}},
       }) {
    auto paths = app_paths_from(env_of(env), "/x", "id");
    ASSERT_FALSE(paths.ok()) << env.size();
    EXPECT_EQ(paths.error(), "HOME is not set");
  }
  auto paths =
      app_paths_from(env_of({{"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c"}}), "/x", "id");
  ASSERT_TRUE(paths.ok());
  EXPECT_TRUE(paths->home.empty());
}

TEST(Log, EveryTargetReachesAddedSinks) {
  testing::LogCapture capture;
  log::get("ambrin_client_lib::monitor")->warn("data changed");
  log::get("ambrin_client_lib::window")->debug("x");
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{"ambrin_client_lib::monitor|warning|data changed",
                                      "ambrin_client_lib::window|debug|x"}));
}

}  // namespace
}  // namespace ambrin
