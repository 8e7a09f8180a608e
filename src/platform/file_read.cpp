#include "platform/file_read.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/unique_fd.hpp"

namespace ambrin {

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  std::string content;
  if (const int code = read_whole_file_into(AT_FDCWD, path.c_str(), content))
    return err(std::strerror(code));
  return content;
}

int read_whole_file_into(int dir_fd, const char* relative, std::string& out, bool short_read_ends) {
  out.clear();
  const UniqueFd fd(::openat(dir_fd, relative, O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return errno;
  // Reading into `out` directly would mean growing it before each read, which clears the
  // whole room only for the read to overwrite it.
  std::array<char, 16384> chunk;
  for (;;) {
    const ssize_t got = ::read(fd.get(), chunk.data(), chunk.size());
    if (got > 0) {
      out.append(chunk.data(), static_cast<std::size_t>(got));
      if (short_read_ends && static_cast<std::size_t>(got) < chunk.size()) return 0;
      continue;
    }
    if (got == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace ambrin
