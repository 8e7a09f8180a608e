#pragma once

#include <filesystem>
#include <string_view>

#include "util/result.hpp"

namespace ambrin::shell::updater {

// Puts `bytes` in place of the file at `target` in one step: they are written to a new
// file beside it with the target's permissions, flushed to disk and renamed over it, so
// the path always names either the whole old file or the whole new one. A running
// program keeps its old file open until it ends.
Result<void> replace_file_atomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace ambrin::shell::updater
