/*
 * Checks how the program's folders follow from environment variables and from the place of its
 * executable. The variables come from a map behind a lookup function, so these tests neither read
 * nor change the real environment. The link test needs real folders and a real symbolic link,
 * which it builds in a scratch folder. A last test checks that log messages of two targets reach
 * an added sink.
 */
#include "platform/app_paths.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "support/log_capture.hpp"
#include "support/scratch_dir.hpp"

namespace ambrin {
namespace {

// A name missing from the map gives nullopt and a name with an empty value gives an empty string,
// so both cases can be tested. The function keeps its own copy of the map and may outlive the
// argument.
EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(AppPaths, FollowsXdgVariablesAndTheirDefaults) {
  // An XDG value counts only if it is an absolute path. In the third case "rel" and the empty
  // string are both passed over, and the folders under HOME are used.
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
  // Each case leaves at least one folder without a usable variable. In the last one "/d" serves
  // the data folder, but "rel" is passed over and the empty HOME counts as not set.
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
  // A missing HOME that nobody needed is no error; the field just stays empty.
  EXPECT_TRUE(paths->home.empty());
}

TEST(AppPaths, AnInstalledProgramIsNamedThroughItsCurrentLink) {
  namespace fs = std::filesystem;
  testing::ScratchDir dir;
  const auto root = dir / "ambrin";
  fs::create_directories(root / "releases" / "tree.A");
  fs::create_directories(root / "releases" / "tree.B");
  fs::create_directories(dir / "build");
  // Two near misses: under plain, current is a real folder instead of a link, and under unlinked
  // there is no current at all.
  fs::create_directories(dir / "plain" / "releases" / "tree.A");
  fs::create_directories(dir / "plain" / "current");
  fs::create_directories(dir / "unlinked" / "releases" / "tree.A");
  // A relative target is resolved from the folder that holds the link, so this leads to
  // releases/tree.B under root.
  fs::create_directory_symlink("releases/tree.B", root / "current");

  struct Case {
    fs::path executable_dir;
    std::optional<fs::path> link;
  } cases[] = {
      {root / "releases" / "tree.B", root / "current"},
      // Installed again since this program started: the link names the newer tree.
      {root / "releases" / "tree.A", root / "current"},
      {dir / "build", std::nullopt},
      {root / "releases", std::nullopt},
      {dir / "plain" / "releases" / "tree.A", std::nullopt},
      {dir / "unlinked" / "releases" / "tree.A", std::nullopt},
  };
  // The last four cases give no link: build is not inside a releases folder, releases is not
  // itself a tree in one, and plain and unlinked lack the link.
  for (const auto& c : cases) {
    EXPECT_EQ(installed_program_link(c.executable_dir), c.link) << c.executable_dir;
  }
}

TEST(AppPaths, StableFoldersNameTheExecutableThroughTheLinkWhenThereIsOne) {
  auto paths = app_paths_from(env_of({{"HOME", "/h"}}), "/r/releases/tree.A", "id");
  ASSERT_TRUE(paths.ok());
  // Without a link the stable folders fall back to the executable's own folder.
  EXPECT_EQ(paths->stable().resources(), "/r/releases/tree.A/resources");
  paths->stable_executable_dir = "/r/current";
  EXPECT_EQ(paths->stable().resources(), "/r/current/resources");
  EXPECT_EQ(paths->stable().app_data(), "/h/.local/share/id");
  // stable() answers with separate paths and leaves the original on the tree that is running.
  EXPECT_EQ(paths->resources(), "/r/releases/tree.A/resources");
}

TEST(Log, EveryTargetReachesAddedSinks) {
  testing::LogCapture capture;
  log::get("ambrin_client_lib::monitor")->warn("data changed");
  log::get("ambrin_client_lib::window")->debug("x");
  // The debug line arrives as well, so the capture is not limited to warnings.
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{"ambrin_client_lib::monitor|warning|data changed",
                                      "ambrin_client_lib::window|debug|x"}));
}

}  // namespace
}  // namespace ambrin
