#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <string>
#include <vector>

namespace ambrin::testing {

// One entry of a test archive: a file with its content and mode, or a symbolic link.
struct ArchiveEntry {
  std::string path;
  std::string content;
  int mode = 0644;
  std::string link_target;  // set: a symbolic link
};

// A gzip-compressed tar archive of the entries, in memory (at most 1 MiB).
inline std::string tar_gz(const std::vector<ArchiveEntry>& entries) {
  std::string buffer(1 << 20, '\0');
  size_t used = 0;
  archive* out = archive_write_new();
  archive_write_add_filter_gzip(out);
  archive_write_set_format_pax_restricted(out);
  archive_write_open_memory(out, buffer.data(), buffer.size(), &used);
  for (const auto& item : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, item.path.c_str());
    if (item.link_target.empty()) {
      archive_entry_set_filetype(entry, AE_IFREG);
      archive_entry_set_perm(entry, item.mode);
      archive_entry_set_size(entry, static_cast<la_int64_t>(item.content.size()));
    } else {
      archive_entry_set_filetype(entry, AE_IFLNK);
      archive_entry_set_perm(entry, 0777);
      archive_entry_set_symlink(entry, item.link_target.c_str());
    }
    archive_write_header(out, entry);
    if (!item.content.empty()) archive_write_data(out, item.content.data(), item.content.size());
    archive_entry_free(entry);
  }
  archive_write_close(out);
  archive_write_free(out);
  buffer.resize(used);
  return buffer;
}

}  // namespace ambrin::testing
