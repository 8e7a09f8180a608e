/*
 * Checks the rules for environment names, path lists and shell quoting. The Windows and Linux
 * rules are both chosen by value, so one run covers both.
 */
#include "platform/conventions.hpp"

#include <gtest/gtest.h>

namespace ambrin::platform {
namespace {

TEST(Conventions, EnvMapsCompareNamesAsThePlatformDoes) {
  auto windows = make_env_map(windows_conventions());
  windows.emplace("Path", "old");
  set_env(windows, "PATH", "new");
  ASSERT_EQ(windows.size(), 1u);
  // The entry takes over the new spelling along with the new value.
  EXPECT_EQ(windows.begin()->first, "PATH");
  EXPECT_EQ(windows.begin()->second, "new");

  auto linux = make_env_map(linux_conventions());
  linux.emplace("Path", "old");
  set_env(linux, "PATH", "new");
  EXPECT_EQ(linux.size(), 2u);
}

TEST(Conventions, ColonPathLists) {
  // Three colons make four entries; empty ones are kept, at the end too.
  EXPECT_EQ(split_colon_path_list("/a::/b:"), (std::vector<std::string>{"/a", "", "/b", ""}));
  EXPECT_EQ(*join_colon_path_list({"/a", "", "/b"}), "/a::/b");
  // Joined, this entry would read back as two.
  EXPECT_FALSE(join_colon_path_list({"/a:b"}).ok());
}

TEST(Conventions, ShellQuotingOnlyWhereNeeded) {
  EXPECT_EQ(sh_quote("/opt/ambrin/resources/node/bin/npm"), "/opt/ambrin/resources/node/bin/npm");
  EXPECT_EQ(sh_quote("@scope/pkg-1.0_x"), "@scope/pkg-1.0_x");
  EXPECT_EQ(sh_quote("/home/a b/npm"), "'/home/a b/npm'");
  // The quoted text is closed, an escaped quote is added and the quoting starts again.
  EXPECT_EQ(sh_quote("it's;rm"), "'it'\\''s;rm'");
  EXPECT_EQ(sh_quote("~user"), "'~user'");
  // Without quotes an empty argument would vanish from the command line.
  EXPECT_EQ(sh_quote(""), "''");
}

}  // namespace
}  // namespace ambrin::platform
