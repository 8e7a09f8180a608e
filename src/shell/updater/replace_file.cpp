/*
 * Replaces a file by writing a temporary sibling and renaming it over the target. The steps depend
 * on their order: contents and permissions are complete and flushed before the rename exposes
 * them, and the folder is flushed after it. An early return leaves the removal of the temporary
 * file to its owner object.
 */
#include "shell/updater/replace_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace ambrin::shell::updater {
namespace {

// Reads errno, so call it directly after the failed system call. The message is built before the
// temporary file's destructor runs, whose own calls could change errno.
Error system_error(const std::string& what, const std::filesystem::path& path) {
  return err(what + " " + path.string() + ": " + std::strerror(errno));
}

// Closes the descriptor and removes the file unless it has been renamed into place.
class TempFile {
 public:
  TempFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  // Reports a failure that the destructor would ignore. The field is cleared first, so the
  // destructor does not close the same number again, even after an error.
  bool close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  void keep() { kept_ = true; }

 private:
  int fd_;
  std::filesystem::path path_;
  bool kept_ = false;
};

}  // namespace

Result<void> replace_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
  struct stat current {};
  // Used when the target cannot be examined, for example because it does not exist yet. The mask
  // drops the file type and keeps the permission and set-id bits: 0100755 becomes 0755.
  mode_t mode = 0755;
  if (::stat(target.c_str(), &current) == 0) mode = current.st_mode & 07777;

  // Beside the target, so that the rename stays within one file system.
  std::string pattern =
      (target.parent_path() / ("." + target.filename().string() + ".update-XXXXXX")).string();
  // mkstemp overwrites the six X characters in place, so it needs a writable, null-terminated
  // buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return system_error("cannot create a file beside", target);
  TempFile temp(fd, name.data());

  // A write may take fewer bytes than asked, so each round continues where the last one stopped.
  for (std::size_t written = 0; written < bytes.size();) {
    ssize_t count = ::write(temp.fd(), bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return system_error("cannot write", temp.path());
    written += static_cast<std::size_t>(count);
  }
  if (::fchmod(temp.fd(), mode) != 0)
    return system_error("cannot set the permissions of", temp.path());
  // Without this flush a crash after the rename could leave the target's name on an incomplete
  // file.
  if (::fsync(temp.fd()) != 0) return system_error("cannot flush", temp.path());
  if (!temp.close()) return system_error("cannot close", temp.path());
  if (::rename(temp.path().c_str(), target.c_str()) != 0)
    return system_error("cannot replace", target);
  temp.keep();

  // Makes the rename itself durable.
  int dir = ::open(target.parent_path().empty() ? "." : target.parent_path().c_str(),
                   O_RDONLY | O_DIRECTORY);
  // Failures here are not reported, since the target has already been replaced.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace ambrin::shell::updater
