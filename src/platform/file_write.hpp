#pragma once

#include <filesystem>
#include <string_view>

#include "util/result.hpp"

namespace ambrin {

// Replaces the file at `path` whole: the bytes go to a temporary file beside it,
// which is then renamed over the old one, so readers see either the old or the
// new content and a failed write leaves the old file as it was. The folder must
// exist. The new file gets `mode` (read and write for the user alone by default).
Result<void> write_file_atomically(
    const std::filesystem::path& path, std::string_view bytes,
    std::filesystem::perms mode = std::filesystem::perms::owner_read |
                                  std::filesystem::perms::owner_write);

}  // namespace ambrin
