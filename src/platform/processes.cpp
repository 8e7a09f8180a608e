#include "platform/processes.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <memory>

#include "util/text.hpp"
#include "util/utf8.hpp"

namespace ambrin::platform {
namespace {

// Reads a small /proc file whole; empty when it cannot be read.
std::string read_proc_file(const std::string& path) {
  std::string out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      out.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) out.clear();
    break;
  }
  ::close(fd);
  return out;
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  std::uint32_t value = 0;
  const auto* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::uint32_t> parent_from_stat(std::string_view stat) {
  // "pid (comm) state ppid ...": comm may hold blanks and parentheses.
  const auto close = stat.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view rest = stat.substr(close + 1);
  const auto state = rest.find_first_not_of(' ');
  if (state == std::string_view::npos) return std::nullopt;
  rest = rest.substr(state);
  const auto space = rest.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  rest = rest.substr(space + 1);
  return parse_u32(rest.substr(0, rest.find(' ')));
}

std::vector<std::string> entries_from_environ(std::string_view environ) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < environ.size()) {
    auto end = environ.find('\0', start);
    if (end == std::string_view::npos) end = environ.size();
    const auto entry = environ.substr(start, end - start);
    if (!entry.empty() && utf8::is_valid(entry)) out.emplace_back(entry);
    start = end + 1;
  }
  return out;
}

std::vector<ProcessInfo> process_snapshot(const std::string& proc_root) {
  std::vector<ProcessInfo> out;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(proc_root.c_str()), ::closedir);
  if (!dir) return out;
  while (const dirent* entry = ::readdir(dir.get())) {
    const auto pid = parse_u32(entry->d_name);
    if (!pid) continue;
    const std::string base = proc_root + "/" + entry->d_name;
    const std::string stat = read_proc_file(base + "/stat");
    // A process that ended while we looked is left out.
    if (stat.empty()) continue;
    out.push_back(
        {*pid, parent_from_stat(stat), entries_from_environ(read_proc_file(base + "/environ"))});
  }
  return out;
}

bool kill_process(std::uint32_t pid) {
  if (pid == 0 || pid > static_cast<std::uint32_t>(INT32_MAX)) return false;
  return ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

bool kill_own_child(std::uint32_t pid) {
  const auto parent = parent_from_stat(read_proc_file("/proc/" + std::to_string(pid) + "/stat"));
  // Not reaped while it is our child, so the id cannot name another process.
  if (parent != static_cast<std::uint32_t>(::getpid())) return false;
  return kill_process(pid);
}

}  // namespace ambrin::platform
