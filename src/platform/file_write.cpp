#include "platform/file_write.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>

#include "platform/file_read.hpp"
#include "platform/unique_fd.hpp"

namespace ambrin {
namespace {

namespace fs = std::filesystem;

// Temporary files are named ".<target's name>.ambrin-<twelve letters or digits>.tmp" and live
// beside the target: a name no user or other program makes, so the clean-up never takes their
// backups or temporary files. Each is locked (flock) by its writer for as long as it exists under
// that name, so a temporary file that nobody holds locked is one whose writer was killed.
constexpr std::string_view tag = "ambrin-";
constexpr std::string_view ending = ".tmp";
constexpr std::size_t suffix_length = 12;
constexpr int name_attempts = 100;

std::error_code last_error() {
  return {errno, std::system_category()};
}

// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!kept_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::string& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  std::string path_;
  bool kept_ = false;
};

fs::path folder_of(const fs::path& target) {
  return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

std::string temporary_prefix(const fs::path& target) {
  return "." + target.filename().string() + "." + std::string(tag);
}

bool is_temporary_of(const fs::path& candidate, const fs::path& target) {
  const std::string name = candidate.filename().string();
  const std::string prefix = temporary_prefix(target);
  if (name.size() != prefix.size() + suffix_length + ending.size() || !name.starts_with(prefix) ||
      !name.ends_with(ending))
    return false;
  const auto random = std::string_view(name).substr(prefix.size(), suffix_length);
  return std::all_of(random.begin(), random.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; });
}

std::string temporary_name(const fs::path& target) {
  static constexpr std::string_view symbols =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, symbols.size() - 1);
  std::string name = temporary_prefix(target);
  for (std::size_t i = 0; i < suffix_length; ++i) name += symbols[pick(random)];
  name += ending;
  return (folder_of(target) / name).string();
}

bool names_file(const std::string& path, int fd) {
  struct stat named {};
  struct stat open {};
  return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// Removes the temporary files beside `target` whose writers are gone.
void remove_stale_temporaries(const fs::path& target) {
  std::error_code ec;
  for (fs::directory_iterator it(folder_of(target), ec), end; !ec && it != end; it.increment(ec)) {
    if (!is_temporary_of(it->path(), target)) continue;
    const std::string path = it->path().string();
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    // Locked by us now, so no writer can still rename it; the name may have gone meanwhile.
    if (names_file(path, fd.get())) ::unlink(path.c_str());
  }
}

// The process's umask, read without changing it (umask(2) would, for every thread).
mode_t process_umask() {
  const auto status = read_whole_file("/proc/self/status");
  if (!status) return 022;
  const std::string_view key = "\nUmask:";
  const auto at = status->find(key);
  if (at == std::string::npos) return 022;
  return static_cast<mode_t>(std::strtoul(status->c_str() + at + key.size(), nullptr, 8));
}

// What the written file takes over: its permission bits, and the owner and group of the file it
// replaces, so that a write as root leaves a user's file the user's.
struct Attributes {
  mode_t mode;
  std::optional<std::pair<uid_t, gid_t>> owner;
};

Attributes attributes_for(const fs::path& target, const AtomicWriteOptions& options) {
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  Attributes attributes{};
  if (options.mode) {
    attributes.mode = static_cast<mode_t>(*options.mode);
  } else {
    attributes.mode = exists ? existing.st_mode & 07777 : 0666 & ~process_umask();
  }
  if (exists) attributes.owner = std::pair{existing.st_uid, existing.st_gid};
  return attributes;
}

// Gives the file the old file's owner and group, or as much of it as the system allows: an
// account may not give its files away, and only a group it belongs to, so a file it may
// replace but not own (one that root made in the user's folder) becomes its own, as with
// any program that saves by rename.
void take_owner(int fd, const std::optional<std::pair<uid_t, gid_t>>& owner) {
  if (!owner) return;
  struct stat now {};
  if (::fstat(fd, &now) != 0) return;
  const auto [uid, gid] = *owner;
  if (now.st_uid == uid && now.st_gid == gid) return;
  if (::fchown(fd, uid, gid) == 0) return;
  if (now.st_gid != gid) ::fchown(fd, static_cast<uid_t>(-1), gid);
}

std::error_code write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// The content, whole and on disk, with its owner and permissions. The file is created with mode
// 0600, so a secret is never readable by others on the way; the owner comes first, since a
// change of owner may clear mode bits.
std::error_code fill(int fd, std::string_view bytes, const Attributes& attributes) {
  take_owner(fd, attributes.owner);
  if (::fchmod(fd, attributes.mode) != 0) return last_error();
  if (auto failed = write_all(fd, bytes)) return failed;
  if (::fsync(fd) != 0) return last_error();
  return {};
}

std::error_code rename_into_place(TemporaryFile& temporary, const fs::path& target) {
  if (::rename(temporary.path().c_str(), target.c_str()) != 0) return last_error();
  temporary.keep();
  // The rename itself must reach the disk too, or a crash could bring back the old file.
  UniqueFd folder(::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.valid()) ::fsync(folder.get());
  return {};
}

// The file gets its name only once it is whole, just before the rename: a write cut short
// leaves nothing, or at most, for the rename's moment, a temporary file. None when the system
// will not make the file or give it a name (no such files on this file system, a sandbox that
// refuses them, no /proc for the link): a named temporary file serves then.
std::optional<std::error_code> replace_through_unnamed(const fs::path& target,
                                                       std::string_view bytes,
                                                       const Attributes& attributes) {
  UniqueFd fd(::open(folder_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (!fd.valid()) return std::nullopt;
  // Nobody else knows the file yet, so this never waits.
  if (::flock(fd.get(), LOCK_EX) != 0) return last_error();
  if (auto failed = fill(fd.get(), bytes, attributes)) return failed;
  const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    std::string name = temporary_name(target);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      TemporaryFile temporary(std::move(name));
      return rename_into_place(temporary, target);
    }
    if (errno != EEXIST) return std::nullopt;
  }
  return std::make_error_code(std::errc::file_exists);
}

std::error_code replace_through_named(const fs::path& target, std::string_view bytes,
                                      const Attributes& attributes) {
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    std::string name = temporary_name(target);
    UniqueFd fd(::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600));
    if (!fd.valid()) {
      if (errno == EEXIST) continue;
      return last_error();
    }
    if (::flock(fd.get(), LOCK_EX) != 0) {
      ::unlink(name.c_str());
      return last_error();
    }
    // Another write may have taken the file for stale before it was locked, and removed it.
    if (!names_file(name, fd.get())) continue;
    TemporaryFile temporary(std::move(name));
    if (auto failed = fill(fd.get(), bytes, attributes)) return failed;
    return rename_into_place(temporary, target);
  }
  return std::make_error_code(std::errc::file_exists);
}

}  // namespace

std::error_code replace_file(const fs::path& path, std::string_view bytes,
                             const AtomicWriteOptions& options) {
  fs::path target = path;
  if (options.follow_symlinks) {
    std::error_code unresolved;
    if (auto resolved = fs::canonical(path, unresolved); !unresolved) target = resolved;
  }
  const Attributes attributes = attributes_for(target, options);
  remove_stale_temporaries(target);
  if (options.unnamed_temporary) {
    if (auto done = replace_through_unnamed(target, bytes, attributes)) return *done;
  }
  return replace_through_named(target, bytes, attributes);
}

Result<void> write_file_atomically(const fs::path& path, std::string_view bytes,
                                   const AtomicWriteOptions& options) {
  if (auto failed = replace_file(path, bytes, options))
    return err("cannot write " + path.string() + ": " + failed.message());
  return {};
}

}  // namespace ambrin
