/*
 * Reads whole files and replaces them through a temporary file, using POSIX calls directly.
 * Replacement runs in a fixed order: settle the real target and its mode, fill the temporary file,
 * flush and close it, then rename it over the target. Two scope guards close the descriptor and
 * remove the temporary file on every early return.
 */
#include "integration/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace ambrin::integration {
namespace {

namespace fs = std::filesystem;

// Call this straight after the failing call, before another one changes errno. In a return
// statement it runs before the guards' destructors, so their close and unlink cannot disturb the
// reason.
Error system_error() {
  return err(std::strerror(errno));
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  // Closes now, so that a failing close can be reported.
  bool close() {
    const int fd = fd_;
    // Cleared first so that the destructor does not close the number again, even after a failed
    // close; another thread may already have been given it.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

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
    // The value is octal: "Umask:" followed by a tab and 0022 gives 022, as strtoul skips the tab.
    // Without such a line the usual 022 is assumed.
    if (line.starts_with("Umask:"))
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

Result<void> write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return system_error();
    }
    // A write may take only part of the text: if 60 of 100 bytes go out, the loop goes on with the
    // other 40.
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

Result<std::string> read_file(const fs::path& path) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  // Opening a directory for reading succeeds; it is the read below that fails for it.
  if (fd.get() < 0) return system_error();
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return system_error();
    }
    if (n == 0) return content;
    content.append(buffer, static_cast<std::size_t>(n));
  }
}

Result<void> replace_file_contents(const fs::path& path, std::string_view text) {
  std::error_code ec;
  // Links are resolved first because rename would replace the link itself, not the file it names.
  const fs::path resolved = fs::canonical(path, ec);
  const fs::path target = ec ? path : resolved;

  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  // The mask drops the file type bits and keeps the permissions: 0100644 becomes 0644. A new file
  // under umask 022 gets 0666 & ~022, also 0644.
  const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~process_umask());

  std::string name =
      (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  // Fills in the XXXXXX of name in place, so the guard may take the name only afterwards. The file
  // sits beside the target because rename cannot cross file systems.
  Descriptor fd(::mkostemp(name.data(), O_CLOEXEC));
  if (fd.get() < 0) return system_error();
  TemporaryFile temporary(std::move(name));

  // mkostemp creates the file with mode 0600, and fchmod ignores the umask, which is why it was
  // applied by hand above.
  if (::fchmod(fd.get(), mode) != 0) return system_error();
  if (auto written = write_all(fd.get(), text); !written) return written;
  // Flushed before the rename so that, after a crash, the target's name does not lead to data that
  // never reached the disk.
  if (::fsync(fd.get()) != 0) return system_error();
  if (!fd.close()) return system_error();
  if (::rename(temporary.path().c_str(), target.c_str()) != 0) return system_error();
  // The temporary name is no longer ours after the rename, so the guard must not unlink it.
  temporary.keep();
  return {};
}

}  // namespace ambrin::integration
