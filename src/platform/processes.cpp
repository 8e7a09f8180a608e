#include "platform/processes.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/file_read.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace ambrin::platform {
namespace {

// Reads a /proc file whole into `out`, whose room is kept from call to call;
// false when it cannot be read.
bool read_proc_file_at(int dir_fd, const char* relative, std::string& out) {
  return read_whole_file_into(dir_fd, relative, out, true) == 0;
}

// Calls `visit(pid, name)` for every process folder of `proc_root`, with
// `dir_fd` open on it.
template <typename Visit>
void for_each_process(const std::string& proc_root, Visit&& visit) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(proc_root.c_str()), ::closedir);
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::uint32_t pid = 0;
    const std::string_view name(entry->d_name);
    auto [ptr, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (ec != std::errc() || ptr != name.data() + name.size()) continue;
    visit(::dirfd(dir.get()), pid, entry->d_name);
  }
}

// "<name>/<file>" in `out`, for openat.
const char* process_file(char (&out)[64], const char* name, const char* file) {
  std::snprintf(out, sizeof out, "%s/%s", name, file);
  return out;
}

template <typename Number>
std::optional<Number> parse_number(std::string_view text) {
  Number value = 0;
  const auto* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// The fields of /proc/<pid>/stat after the command name, from the state on (field 3), each
// without its blanks; empty when the text has no command name.
std::vector<std::string_view> fields_after_name(std::string_view stat) {
  std::vector<std::string_view> fields;
  // The command name may hold blanks and parentheses.
  const auto close = stat.rfind(')');
  if (close == std::string_view::npos) return fields;
  std::string_view rest = stat.substr(close + 1);
  while (true) {
    const auto start = rest.find_first_not_of(" \n");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const auto end = rest.find_first_of(" \n");
    fields.push_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end);
  }
  return fields;
}

// Field numbers of /proc/<pid>/stat (proc(5)), counted from the state as 0.
constexpr std::size_t kFlagsField = 9 - 3;
constexpr std::size_t kStartCodeField = 26 - 3;
constexpr std::size_t kEnvStartField = 50 - 3;
constexpr std::size_t kEnvEndField = 51 - 3;
constexpr unsigned long kExiting = 0x4;            // PF_EXITING
constexpr unsigned long kKernelThread = 0x200000;  // PF_KTHREAD

// Pauses between the reads of an environment that may yet appear: an exec lays it out in far
// less than their sum even on a loaded machine. A read that meets the end of an exec may read
// empty while the environment is already there, and is simply made again.
constexpr int kEnvironReadPausesMs[] = {1, 2, 4, 8, 16, 32, 64, 128};

}  // namespace

std::optional<std::uint32_t> parent_from_stat(std::string_view stat) {
  // "pid (comm) state ppid ...": read without splitting the rest, as every sweep does it for
  // every process.
  const auto close = stat.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view rest = stat.substr(close + 1);
  const auto state = rest.find_first_not_of(' ');
  if (state == std::string_view::npos) return std::nullopt;
  rest = rest.substr(state);
  const auto space = rest.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  rest = rest.substr(space + 1);
  return parse_number<std::uint32_t>(rest.substr(0, rest.find(' ')));
}

bool environment_pending(std::string_view stat) {
  const auto fields = fields_after_name(stat);
  if (fields.size() <= kEnvEndField || fields[0].empty()) return false;
  const char state = fields[0].front();
  if (state == 'Z' || state == 'X' || state == 'x') return false;
  const auto flags = parse_number<unsigned long>(fields[kFlagsField]);
  if (!flags || (*flags & (kExiting | kKernelThread)) != 0) return false;
  // The program's code is placed last in an exec, so until then the environment may not be in
  // place; after it, only an environment laid out empty is one for good.
  if (fields[kStartCodeField] == "0") return true;
  const auto start = fields[kEnvStartField];
  const auto end = fields[kEnvEndField];
  return end == "0" || start != end;
}

bool read_environ(int proc_fd, std::uint32_t pid, std::string& out) {
  char environ_path[48];
  char stat_path[48];
  std::snprintf(environ_path, sizeof environ_path, "%u/environ", static_cast<unsigned>(pid));
  std::snprintf(stat_path, sizeof stat_path, "%u/stat", static_cast<unsigned>(pid));
  if (!read_proc_file_at(proc_fd, environ_path, out)) return false;
  std::string stat;
  for (const int pause : kEnvironReadPausesMs) {
    if (!out.empty()) return true;
    if (!read_proc_file_at(proc_fd, stat_path, stat)) return false;
    if (!environment_pending(stat)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    if (!read_proc_file_at(proc_fd, environ_path, out)) return false;
  }
  return true;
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
  std::string stat;
  std::string environ;
  char path[64];
  for_each_process(proc_root, [&](int dir_fd, std::uint32_t pid, const char* name) {
    // A process that ended while we looked is left out.
    if (!read_proc_file_at(dir_fd, process_file(path, name, "stat"), stat) || stat.empty()) return;
    if (!read_environ(dir_fd, pid, environ)) environ.clear();
    out.push_back({pid, parent_from_stat(stat), entries_from_environ(environ)});
  });
  return out;
}

bool environ_contains(std::string_view environ, std::string_view text) {
  // A text holding NUL would span entries.
  if (text.find('\0') != std::string_view::npos) return false;
  std::size_t from = 0;
  for (auto hit = environ.find(text, from); hit != std::string_view::npos;
       hit = environ.find(text, from)) {
    const auto before = hit == 0 ? std::string_view::npos : environ.rfind('\0', hit - 1);
    const auto start = before == std::string_view::npos ? 0 : before + 1;
    auto end = environ.find('\0', hit + text.size());
    if (end == std::string_view::npos) end = environ.size();
    const auto entry = environ.substr(start, end - start);
    if (!entry.empty() && utf8::is_valid(entry)) return true;
    from = end + 1;
    if (from >= environ.size()) break;
  }
  return false;
}

bool kill_process(std::uint32_t pid) {
  if (pid == 0 || pid > static_cast<std::uint32_t>(INT32_MAX)) return false;
  return ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

bool kill_process_group(std::uint32_t group) {
  // 1 would name every process this program may signal.
  if (group <= 1 || group > static_cast<std::uint32_t>(INT32_MAX)) return false;
  return ::kill(-static_cast<pid_t>(group), SIGKILL) == 0;
}

bool kill_own_child(std::uint32_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%u/stat", static_cast<unsigned>(pid));
  std::string stat;
  if (!read_proc_file_at(AT_FDCWD, path, stat)) return false;
  const auto parent = parent_from_stat(stat);
  // Not reaped while it is our child, so the id cannot name another process.
  if (parent != static_cast<std::uint32_t>(::getpid())) return false;
  return kill_process(pid);
}

}  // namespace ambrin::platform
