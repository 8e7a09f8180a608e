#include "shell/updater/program_version.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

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

TEST(ProgramVersionTest, AProgramThatDoesNotTellItsVersionFails) {
  testing::ScratchDir folder;
  const auto program = folder.path() / "ambrin";
  struct Case {
    const char* script;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"echo 1.2.3", ""},
      // Run without the environment, so that no display is at hand.
      {"echo \"1.2.3${DISPLAY}${HOME}\"", ""},
      {"echo 1.2.3; exit 1", program.string() + " does not tell its version"},
      {"echo starting", program.string() + " does not tell its version: "},
      {"exec sleep 600", program.string() + " does not tell its version: no answer within 300 ms"},
  };
  const char* display = std::getenv("DISPLAY");
  const std::string kept = display ? display : "";
  ::setenv("DISPLAY", ":99", 1);
  for (const auto& c : cases) {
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
  }
  display ? ::setenv("DISPLAY", kept.c_str(), 1) : ::unsetenv("DISPLAY");
}

}  // namespace
}  // namespace ambrin::shell::updater
