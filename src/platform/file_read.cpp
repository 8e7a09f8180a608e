#include "platform/file_read.hpp"

#include <fcntl.h>
#include <unistd.h>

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
  if (out.capacity() < 4096) out.reserve(4096);
  for (;;) {
    const std::size_t used = out.size();
    if (used == out.capacity()) out.reserve(used * 2);
    out.resize(out.capacity());
    const std::size_t room = out.size() - used;
    const ssize_t got = ::read(fd.get(), out.data() + used, room);
    if (got > 0) {
      out.resize(used + static_cast<std::size_t>(got));
      if (short_read_ends && static_cast<std::size_t>(got) < room) return 0;
      continue;
    }
    const int code = got < 0 ? errno : 0;
    out.resize(used);
    if (code == EINTR) continue;
    return code;
  }
}

}  // namespace ambrin
