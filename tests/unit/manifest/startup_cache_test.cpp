#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "support/scratch_dir.hpp"

namespace ambrin {
namespace {

// The real program under a virtual display, with a file where its cache folder should go.
TEST(StartupCache, CacheFolderThatCannotBeMadeEndsStartUpWithCode101) {
  testing::ScratchDir temp;
  const auto app_data = temp.path() / "data" / AMBRIN_IDENTIFIER;
  testing::write_file(app_data / ".cache", "a file where the cache folder should be");
  const std::string command = "HOME='" + (temp.path() / "home").string() + "' XDG_DATA_HOME='" +
                              (temp.path() / "data").string() + "' XDG_CONFIG_HOME='" +
                              (temp.path() / "config").string() + "' timeout 60 xvfb-run -a " +
                              AMBRIN_BUILD_DIR + "/ambrin 2>&1 >/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  std::array<char, 256> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
  int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 101);
  EXPECT_NE(output.find("cannot create the cache folder " + (app_data / ".cache").string()),
            std::string::npos)
      << output;
}

}  // namespace
}  // namespace ambrin
