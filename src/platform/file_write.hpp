#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "util/result.hpp"

namespace ambrin {

struct AtomicWriteOptions {
  // The permission bits of the written file. None: an existing file keeps its
  // bits and a new one gets the usual mode for the process's umask.
  std::optional<std::filesystem::perms> mode =
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
  // Through a symbolic link, replace the file it names, so the link stays.
  bool follow_symlinks = false;
  // Write through a file without a name, named just before the rename. Where the system will
  // not make or name such a file the write takes a named one, as it does with this off.
  bool unnamed_temporary = true;
};

// Replaces the file at `path` whole: the bytes go to a temporary file beside it,
// which is synced and then renamed over the old one, so readers see either the
// old or the new content and a failed write leaves the old file as it was. The
// new file keeps the old one's owner and group where the system allows. A
// temporary file beside it that a killed write left is removed first; no other
// file is. The folder must exist. The error is the system's.
std::error_code replace_file(const std::filesystem::path& path, std::string_view bytes,
                             const AtomicWriteOptions& options = {});

// replace_file, with the error as "cannot write <path>: <reason>".
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                   const AtomicWriteOptions& options = {});

}  // namespace ambrin
