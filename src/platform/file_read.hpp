#pragma once

#include <filesystem>
#include <string>

#include "util/result.hpp"

namespace ambrin {

// The whole content of a file. The error is the system's reason, e.g. "Is a directory".
Result<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace ambrin
