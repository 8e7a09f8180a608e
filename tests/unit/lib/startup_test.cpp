#include <gtest/gtest.h>

#include <string>

#include "support/shell_command.hpp"

namespace {

// A start-up failure ends the process with code 101 and its message on standard error.
TEST(Startup, WithoutADisplayEndsWithCode101) {
  std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY ") + AMBRIN_BUILD_DIR +
                        "/ambrin 2>&1 >/dev/null";
  const auto run = ambrin::testing::run_shell_command(command);
  ASSERT_TRUE(run.exit_code.has_value());
  EXPECT_EQ(*run.exit_code, 101);
  EXPECT_EQ(run.output, "error while running application: cannot open the display\n");
}

}  // namespace
