#include "platform/file_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace ambrin {
namespace {

Error errno_error(const std::string& what, const std::filesystem::path& path) {
  return err(what + " " + path.string() + ": " + std::strerror(errno));
}

}  // namespace

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                   std::filesystem::perms mode) {
  std::filesystem::path temp_path = path;
  temp_path.replace_filename("." + path.filename().string() + ".XXXXXX");
  std::string temp_name = temp_path.string();
  std::vector<char> name(temp_name.begin(), temp_name.end());
  name.push_back('\0');
  // mkstemp creates the file with mode 0600, so a secret is never readable by others.
  int fd = ::mkstemp(name.data());
  if (fd < 0) return errno_error("cannot create a temporary file for", path);
  temp_path = name.data();

  auto fail = [&](const std::string& what) {
    Error error = errno_error(what, path);
    if (fd >= 0) ::close(fd);
    std::error_code ignored;
    std::filesystem::remove(temp_path, ignored);
    return error;
  };

  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write");
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) return fail("cannot set the mode of");
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fail("cannot write");
  if (::rename(temp_path.c_str(), path.c_str()) != 0) return fail("cannot replace");
  return {};
}

}  // namespace ambrin
