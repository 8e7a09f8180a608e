#include "shell/updater/program_version.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "context/app_context.hpp"
#include "support/scratch_dir.hpp"

namespace ambrin::shell::updater {
namespace {

using namespace std::chrono_literals;

TEST(ProgramVersionTest, ThisProgramReportsItsOwnVersion) {
  auto version = program_version(AMBRIN_BUILD_DIR "/ambrin", 30s);
  ASSERT_TRUE(version.ok()) << version.error();
  EXPECT_EQ(version->text(), context::build_context().version.text());
}

// Whether the process is gone: ended, or ended and not yet reaped by whoever inherited it.
bool gone(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  return close == std::string::npos || text.compare(close, 4, ") Z ") == 0;
}

TEST(ProgramVersionTest, AProgramThatDoesNotTellItsVersionFails) {
  testing::ScratchDir folder;
  const auto program = folder.path() / "ambrin";
  const auto left = folder.path() / "left";
  struct Case {
    std::string script;
    std::string error;
  };
  // `$!` in `left`: a process the program leaves running, which ends with the check.
  const std::string leave = "sleep 120 & echo $! > '" + left.string() + "'";
  const std::vector<Case> cases = {
      {"echo 1.2.3", ""},
      // Run without the environment, so that no display is at hand.
      {"echo \"1.2.3${DISPLAY}${HOME}\"", ""},
      {"echo 1.2.3; exit 1", program.string() + " does not tell its version"},
      {"echo starting", program.string() + " does not tell its version: "},
      {"exec sleep 600", program.string() + " does not tell its version: no answer within 300 ms"},
      // What it leaves behind holds its output open, and does not hold the answer.
      {"echo 1.2.3; " + leave, ""},
      {leave + "; exec sleep 600",
       program.string() + " does not tell its version: no answer within 300 ms"},
  };
  const char* display = std::getenv("DISPLAY");
  const std::string kept = display ? display : "";
  ::setenv("DISPLAY", ":99", 1);
  for (const auto& c : cases) {
    std::filesystem::remove(left);
    std::ofstream(program) << "#!/bin/sh\n" << c.script << "\n";
    ::chmod(program.c_str(), 0755);
    auto version = program_version(program, 300ms);
    if (c.error.empty()) {
      ASSERT_TRUE(version.ok()) << c.script << ": " << version.error();
      EXPECT_EQ(version->text(), "1.2.3");
    } else {
      ASSERT_FALSE(version.ok()) << c.script;
      EXPECT_TRUE(version.error().starts_with(c.error)) << c.script << ": " << version.error();
    }
    if (std::filesystem::exists(left)) {
      std::string pid;
      std::ifstream(left) >> pid;
      ASSERT_FALSE(pid.empty()) << c.script;
      // SIGKILL is sent before the check answers; the kernel finishes it a moment later.
      const auto limit = std::chrono::steady_clock::now() + 10s;
      while (!gone(pid) && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(1ms);
      }
      EXPECT_TRUE(gone(pid)) << c.script << " left " << pid << " running";
    }
  }
  display ? ::setenv("DISPLAY", kept.c_str(), 1) : ::unsetenv("DISPLAY");
}

}  // namespace
}  // namespace ambrin::shell::updater
