#pragma once

#include <filesystem>
#include <string>

#include "util/result.hpp"

namespace ambrin {

// The whole content of a file. The error is the system's reason, e.g. "Is a directory".
Result<std::string> read_whole_file(const std::filesystem::path& path);

// Reads the whole file `relative` (a path from the folder open as `dir_fd`, or from the
// working folder with AT_FDCWD) into `out`, whose room is kept from call to call so a sweep
// over many files allocates once. Answers 0, or the errno of the failure. With
// `short_read_ends`, a read that fills less than it asked for ends the file: /proc files hand out
// all they hold while there is room, which saves a read per file.
int read_whole_file_into(int dir_fd, const char* relative, std::string& out,
                         bool short_read_ends = false);

}  // namespace ambrin
