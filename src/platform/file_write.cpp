#include "platform/file_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/unique_fd.hpp"

namespace ambrin {
namespace {

namespace fs = std::filesystem;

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

// The process's umask, read without changing it (umask(2) would, for every thread).
mode_t process_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Umask:"))
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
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

}  // namespace

std::error_code replace_file(const fs::path& path, std::string_view bytes,
                             const AtomicWriteOptions& options) {
  fs::path target = path;
  if (options.follow_symlinks) {
    std::error_code unresolved;
    if (auto resolved = fs::canonical(path, unresolved); !unresolved) target = resolved;
  }
  const mode_t mode = mode_for(target, options);

  std::string name =
      (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  // mkostemp creates the file with mode 0600, so a secret is never readable by others.
  UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
  if (fd.get() < 0) return last_error();
  TemporaryFile temporary(std::move(name));

  if (::fchmod(fd.get(), mode) != 0) return last_error();
  if (auto failed = write_all(fd.get(), bytes)) return failed;
  if (::fsync(fd.get()) != 0) return last_error();
  if (!fd.close()) return last_error();
  if (::rename(temporary.path().c_str(), target.c_str()) != 0) return last_error();
  temporary.keep();

  // The rename itself must reach the disk too, or a crash could bring back the old file.
  UniqueFd folder(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) ::fsync(folder.get());
  return {};
}

Result<void> write_file_atomically(const fs::path& path, std::string_view bytes,
                                   const AtomicWriteOptions& options) {
  if (auto failed = replace_file(path, bytes, options))
    return err("cannot write " + path.string() + ": " + failed.message());
  return {};
}

}  // namespace ambrin
