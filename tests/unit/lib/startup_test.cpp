#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

// A start-up failure ends the process with code 101 and its message on standard error.
TEST(Startup, WithoutADisplayEndsWithCode101) {
  std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY ") + AMBRIN_BUILD_DIR +
                        "/ambrin 2>&1 >/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  std::array<char, 256> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
  int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 101);
  EXPECT_EQ(output, "error while running application: cannot open the display\n");
}

}  // namespace
