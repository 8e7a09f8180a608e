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

#include "platform/file_read.hpp"
#include "platform/unique_fd.hpp"

namespace ambrin {
namespace {

namespace fs = std::filesystem;

// Temporary files are named ".<target's name>.<six letters or digits>" and live beside the
// target. Each is locked (flock) by its writer for as long as it exists under that name, so a
// temporary file that nobody holds locked is one whose writer was killed.
constexpr std::size_t suffix_length = 6;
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
  return (folder_of(target) / ("." + target.filename().string() + ".")).string();
}

bool is_temporary_of(const fs::path& candidate, const fs::path& target) {
  const std::string name = candidate.filename().string();
  const std::string prefix = "." + target.filename().string() + ".";
  if (name.size() != prefix.size() + suffix_length || !name.starts_with(prefix)) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; });
}

std::string temporary_name(const fs::path& target) {
  static constexpr std::string_view symbols =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, symbols.size() - 1);
  std::string name = temporary_prefix(target);
  for (std::size_t i = 0; i < suffix_length; ++i) name += symbols[pick(random)];
  return name;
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

mode_t mode_for(const fs::path& target, const AtomicWriteOptions& options) {
  if (options.mode) return static_cast<mode_t>(*options.mode);
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0) return existing.st_mode & 07777;
  return 0666 & ~process_umask();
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

// The content, whole and on disk, with its permissions. The file is created with mode 0600, so
// a secret is never readable by others on the way.
std::error_code fill(int fd, std::string_view bytes, mode_t mode) {
  if (::fchmod(fd, mode) != 0) return last_error();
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

bool lacks_unnamed_files(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// The file gets its name only once it is whole, just before the rename: a write cut short
// leaves nothing, or at most, for the rename's moment, a temporary file.
std::optional<std::error_code> replace_through_unnamed(const fs::path& target,
                                                       std::string_view bytes, mode_t mode) {
  UniqueFd fd(::open(folder_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (!fd.valid()) {
    if (lacks_unnamed_files(errno)) return std::nullopt;
    return last_error();
  }
  // Nobody else knows the file yet, so this never waits.
  if (::flock(fd.get(), LOCK_EX) != 0) return last_error();
  if (auto failed = fill(fd.get(), bytes, mode)) return failed;
  const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    std::string name = temporary_name(target);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      TemporaryFile temporary(std::move(name));
      return rename_into_place(temporary, target);
    }
    if (errno != EEXIST) return last_error();
  }
  return std::make_error_code(std::errc::file_exists);
}

std::error_code replace_through_named(const fs::path& target, std::string_view bytes, mode_t mode) {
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
    if (auto failed = fill(fd.get(), bytes, mode)) return failed;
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
  const mode_t mode = mode_for(target, options);
  remove_stale_temporaries(target);
  if (options.unnamed_temporary) {
    if (auto done = replace_through_unnamed(target, bytes, mode)) return *done;
  }
  return replace_through_named(target, bytes, mode);
}

Result<void> write_file_atomically(const fs::path& path, std::string_view bytes,
                                   const AtomicWriteOptions& options) {
  if (auto failed = replace_file(path, bytes, options))
    return err("cannot write " + path.string() + ": " + failed.message());
  return {};
}

}  // namespace ambrin
