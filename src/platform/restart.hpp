#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace ambrin {

// The running program as it was started: its executable and its arguments (argv[0] first).
struct ProgramStart {
  std::filesystem::path executable;
  std::vector<std::string> args;
};

// Read from /proc/self at start, before an update can replace the executable's file.
Result<ProgramStart> current_program_start();

// Replaces the process with a fresh run of `start`, keeping the environment. Open files are
// not handed over. Returns only when that fails.
Result<void> restart_process(const ProgramStart& start);

}  // namespace ambrin
