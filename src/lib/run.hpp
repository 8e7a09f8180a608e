#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lib/dispatch_command.hpp"
#include "lib/setup.hpp"
#include "shell/app.hpp"

namespace ambrin::lib {

// The program's parts, as the subsystems supply them (lib/program.cpp).
struct Program {
  // Adds the shell's facilities, in order: HTTP client, process control,
  // updater, shell, link opener, store, log.
  std::function<void(shell::App&)> add_facilities;
  SetupSteps setup;
  // The command bodies, bound to the running application.
  std::function<CommandBodies(shell::App&)> command_bodies;
  // After the last window has closed, before the process ends.
  std::function<void(shell::App&)> at_exit;
};

// The parts of this build.
Program program();

struct RunOptions {
  bool automation = false;  // `--automation`: WebKitWebDriver may drive the main window
  bool version = false;     // `--version`: prints the version and ends, without a window
};
RunOptions parse_run_options(const std::vector<std::string>& args);

// Builds the context on an 8 MiB thread, starts the shell, runs setup and the
// main loop until the last window closes; then ends the process. Start-up
// failures end it with exit code 101.
[[noreturn]] void run(const Program& program, const RunOptions& options);

// Ends start-up: the message on standard error, exit code 101.
[[noreturn]] void fail_startup(const std::string& message);

}  // namespace ambrin::lib
