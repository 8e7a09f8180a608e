#include "platform/uri_launcher.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/self_environment.hpp"
#include "support/scratch_dir.hpp"

namespace ambrin {
namespace {

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The desktop's handler lookup reads the environment once, so each launch runs in a child
// process with its own desktop set-up: one handler program for https and mailto.
int launch_in_child(const std::filesystem::path& home, const std::string& uri) {
  pid_t child = ::fork();
  if (child != 0) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  ::setenv("XDG_DATA_DIRS", (home / "none").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS", (home / "none").c_str(), 1);
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::unsetenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING");
  platform::set_for_self("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1");
  ::_exit(open_with_default_program(uri).ok() ? 0 : 1);
}

TEST(UriLauncher, HandsTheAddressAsOneArgumentToTheDefaultProgram) {
  testing::ScratchDir home;
  auto out = home.path() / "opened";
  std::filesystem::create_directories(home.path() / "data/applications");
  std::filesystem::create_directories(home.path() / "config");
  std::ofstream(home.path() / "data/applications/recorder.desktop")
      << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" AMBRIN_TEST_FIXTURES
         "/launcher/record_uri.sh "
      << out.string() << " %u\nMimeType=x-scheme-handler/https;x-scheme-handler/mailto;\n";
  std::ofstream(home.path() / "config/mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/https=recorder.desktop\n"
         "x-scheme-handler/mailto=recorder.desktop\n";

  for (std::string uri :
       {"https://example.com/a?b=1&c=$(touch%20pwned);x", "mailto:help@example.com"}) {
    std::filesystem::remove(out);
    ASSERT_EQ(launch_in_child(home.path(), uri), 0) << uri;
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The handler gets the address alone, and not the program's own settings.
    EXPECT_EQ(read_text(out), "1\n" + uri + "\nunset\n");
  }
  EXPECT_EQ(launch_in_child(home.path(), "tel:+123"), 1);  // no handler for tel
}

}  // namespace
}  // namespace ambrin
