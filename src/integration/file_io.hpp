#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ambrin::integration {

// The whole content of a file. The error is the system's reason, e.g. "Is a directory".
Result<std::string> read_file(const std::filesystem::path& path);

// Replaces a file's content with `text` by writing a temporary file in the
// same folder and renaming it over the file, so a failed write never leaves
// the file truncated. An existing file keeps its permission bits, and a
// symbolic link keeps pointing at the file it names; a new file gets the
// usual mode for the process's umask. The folder is never created. The error
// is the system's reason.
Result<void> replace_file_contents(const std::filesystem::path& path, std::string_view text);

}  // namespace ambrin::integration
