#include "platform/uri_launcher.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <utility>

#include "platform/child_process.hpp"
#include "support/scratch_dir.hpp"

namespace ambrin {
namespace {

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Launches in a program of its own (the desktop's handler lookup reads the environment once per
// process) with its own desktop set-up: one handler program for https and mailto, and no session
// bus. Answers the launcher's exit code and what it wrote.
std::pair<std::optional<int>, std::string> launch(const std::filesystem::path& home,
                                                  const std::string& uri) {
  platform::EnvEntries env;
  for (auto& [name, value] : platform::own_environment()) {
    if (name != "DBUS_SESSION_BUS_ADDRESS" && name != "WEBKIT_SKIA_ENABLE_CPU_RENDERING" &&
        !name.starts_with("XDG_"))
      env.emplace_back(name, value);
  }
  env.emplace_back("XDG_DATA_HOME", (home / "data").string());
  env.emplace_back("XDG_DATA_DIRS", (home / "none").string());
  env.emplace_back("XDG_CONFIG_HOME", (home / "config").string());
  env.emplace_back("XDG_CONFIG_DIRS", (home / "none").string());
  auto child = platform::spawn_child({.program = AMBRIN_TEST_OPEN_URI,
                                      .args = {uri},
                                      .env = std::move(env),
                                      .clear_env = true,
                                      .working_dir = {}});
  if (!child.ok()) return {std::nullopt, child.error()};
  std::pair<std::optional<int>, std::string> result;
  while (auto event = child->events.next()) {
    result.second += event->text;
    if (event->kind == platform::ChildEvent::Kind::Terminated) result.first = event->exit_code;
  }
  return result;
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
    const auto [code, output] = launch(home.path(), uri);
    ASSERT_EQ(code, 0) << uri << ": " << output;
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The handler gets the address alone, and not the program's own settings.
    EXPECT_EQ(read_text(out), "1\n" + uri + "\nunset\n");
  }
  EXPECT_EQ(launch(home.path(), "tel:+123").first, 1);  // no handler for tel
}

}  // namespace
}  // namespace ambrin
