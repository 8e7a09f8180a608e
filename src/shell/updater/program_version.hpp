#pragma once

#include <chrono>
#include <filesystem>

#include "shell/updater/semver.hpp"
#include "util/result.hpp"

namespace ambrin::shell::updater {

// The version that the program `executable` reports when run with `--version`. It runs with an
// empty environment, so that a program that does not know the option cannot open a window,
// and is ended when it has not answered within `limit`. It runs in a process group of its own,
// which is ended with it: nothing it leaves running outlives the check or delays its answer.
Result<SemVer> program_version(const std::filesystem::path& executable,
                               std::chrono::milliseconds limit);

}  // namespace ambrin::shell::updater
