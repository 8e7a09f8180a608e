/*
 * Starts the built program with its home and XDG folders inside a scratch folder and checks that a
 * cache folder it cannot make ends it with a code and a message naming the path.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/scratch_dir.hpp"
#include "support/shell_command.hpp"

namespace ambrin {
namespace {

// The real program under a virtual display, with a file where its cache folder should go.
TEST(StartupCache, CacheFolderThatCannotBeMadeEndsStartUpWithCode101) {
  testing::ScratchDir temp;
  const auto app_data = temp.path() / "data" / AMBRIN_IDENTIFIER;
  testing::write_file(app_data / ".cache", "a file where the cache folder should be");
  // Redirections apply from left to right: standard error joins the captured output, then standard
  // output alone is discarded. The timeout ends a program that wrongly keeps running.
  const std::string command = "HOME='" + (temp.path() / "home").string() + "' XDG_DATA_HOME='" +
                              (temp.path() / "data").string() + "' XDG_CONFIG_HOME='" +
                              (temp.path() / "config").string() + "' timeout 60 xvfb-run -a " +
                              AMBRIN_BUILD_DIR + "/ambrin 2>&1 >/dev/null";
  const auto run = testing::run_shell_command(command);
  ASSERT_TRUE(run.exit_code.has_value());
  EXPECT_EQ(*run.exit_code, 101);
  EXPECT_NE(run.output.find("cannot create the cache folder " + (app_data / ".cache").string()),
            std::string::npos)
      << run.output;
}

}  // namespace
}  // namespace ambrin
