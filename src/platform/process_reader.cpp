#include "platform/process_reader.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>
#include <system_error>
#include <thread>

#include "platform/file_read.hpp"
#include "platform/processes.hpp"

namespace ambrin::platform {
namespace {

constexpr std::size_t kWorkers = 8;
// Fewer reads than this for each worker are not worth a thread.
constexpr std::size_t kReadsPerWorker = 64;

// Runs `work(begin, end)` over parts of [0, count), on up to kWorkers threads at once.
template <typename Work>
void in_parallel(std::size_t count, const Work& work) {
  const std::size_t parts = std::clamp<std::size_t>(count / kReadsPerWorker, 1, kWorkers);
  std::vector<std::jthread> threads;
  for (std::size_t part = 1; part < parts; ++part) {
    const std::size_t begin = count * part / parts;
    const std::size_t end = count * (part + 1) / parts;
    try {
      threads.emplace_back([&work, begin, end] { work(begin, end); });
    } catch (const std::system_error&) {
      work(begin, end);  // no thread to be had: this one reads the part
    }
  }
  work(0, count / parts);
}

// Reads /proc/<pid>/<file> whole into `out`; false when it cannot be read.
bool read_process_file(int proc_fd, std::uint32_t pid, const char* file, std::string& out) {
  char path[48];
  std::snprintf(path, sizeof path, "%u/%s", static_cast<unsigned>(pid), file);
  return read_whole_file_into(proc_fd, path, out, true) == 0;
}

// Whether the text of /proc/<pid>/stat shows a process that has ended and awaits its reaping.
bool ended_in_stat(std::string_view stat) {
  const auto close = stat.rfind(')');
  if (close == std::string_view::npos || close + 2 >= stat.size()) return false;
  const char state = stat[close + 2];
  return state == 'Z' || state == 'X' || state == 'x';
}

// The descriptors this program may still open, but for some left to everything else it does
// while the reader is held.
std::size_t default_pidfd_room() {
  constexpr std::size_t kSpare = 128;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  std::size_t open = 0;
  if (const std::unique_ptr<DIR, int (*)(DIR*)> fds(::opendir("/proc/self/fd"), ::closedir); fds) {
    while (::readdir(fds.get())) ++open;
  }
  const auto allowed = static_cast<std::size_t>(std::min<rlim_t>(limit.rlim_cur, 1 << 16));
  return allowed > open + kSpare ? allowed - open - kSpare : 0;
}

// Linux tells a pidfd's reaping (EPOLLHUP) since 6.9.
bool kernel_reports_reaping() {
  utsname name{};
  if (::uname(&name) != 0) return false;
  int major = 0;
  int minor = 0;
  if (std::sscanf(name.release, "%d.%d", &major, &minor) != 2) return false;
  return major > 6 || (major == 6 && minor >= 9);
}

// Whether /proc numbers processes as this process sees them, so that the last id handed out in
// this process's namespace speaks of the processes /proc lists.
bool proc_is_own_namespace() {
  char self[32];
  const ssize_t got = ::readlink("/proc/self", self, sizeof self);
  return got > 0 && std::string_view(self, static_cast<std::size_t>(got)) ==
                        std::to_string(static_cast<unsigned>(::getpid()));
}

}  // namespace

ProcessReader::Options ProcessReader::machine_options() {
  return {default_pidfd_room(), kernel_reports_reaping(), proc_is_own_namespace()};
}

ProcessReader::ProcessReader() : ProcessReader(machine_options()) {}

ProcessReader::ProcessReader(Options options)
    : dir_(::opendir("/proc"), ::closedir),
      epoll_(::epoll_create1(EPOLL_CLOEXEC)),
      last_pid_(options.last_pid_readable
                    ? ::open("/proc/sys/kernel/ns_last_pid", O_RDONLY | O_CLOEXEC)
                    : -1),
      options_(options) {
  if (!epoll_.valid()) options_.pidfd_room = 0;
}

std::vector<std::uint32_t> ProcessReader::list() {
  char text[32];
  const ssize_t got = last_pid_.valid() ? ::pread(last_pid_.get(), text, sizeof text, 0) : -1;
  std::string last_pid = got > 0 ? std::string(text, static_cast<std::size_t>(got)) : "";
  // No id handed out since the previous listing began: every process there is now was there
  // throughout that listing, so it was listed.
  if (!last_pid.empty() && last_pid == last_pid_listed_) return listing_;
  last_pid_listed_ = std::move(last_pid);
  listing_.clear();
  if (!dir_) return listing_;
  ::rewinddir(dir_.get());
  while (const dirent* entry = ::readdir(dir_.get())) {
    const std::string_view name(entry->d_name);
    std::uint32_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error == std::errc() && end == name.data() + name.size()) listing_.push_back(pid);
  }
  return listing_;
}

void ProcessReader::note_exits() {
  if (held_.empty()) return;
  events_.resize(held_.size() + 16);
  const int room = static_cast<int>(events_.size());
  int count = 0;
  do {
    count = ::epoll_wait(epoll_.get(), events_.data(), room, 0);
  } while (count < 0 && errno == EINTR);
  if (count < 0 || count == room) {
    // Perhaps not told of every exit: nothing held can be trusted.
    held_.clear();
    return;
  }
  for (int i = 0; i < count; ++i) {
    const auto pid = static_cast<std::uint32_t>(events_[i].data.u64);
    const auto it = held_.find(pid);
    if (it == held_.end()) continue;
    if (!options_.reaping_reported || (events_[i].events & (EPOLLHUP | EPOLLERR)) != 0) {
      // Reaped, or it may be: its id may name another process by now.
      held_.erase(it);
      continue;
    }
    it->second.ended = true;
    // From now on only its reaping is told (EPOLLHUP needs no asking).
    epoll_event reaping{};
    reaping.data.u64 = pid;
    ::epoll_ctl(epoll_.get(), EPOLL_CTL_MOD, it->second.pidfd.get(), &reaping);
  }
}

bool ProcessReader::parent_stands(const Held& held) const {
  if (!held.parent || *held.parent == 0) return false;
  const auto it = held_.find(*held.parent);
  // A parent's pidfd opened after the child's stat was read might name another process that
  // took the id in between.
  return it != held_.end() && !it->second.ended && it->second.opened <= held.read;
}

std::vector<ProcessParent> ProcessReader::parents() {
  ++call_;
  // Listed first: an exit told after the listing is one that happened before it or after it,
  // never a process that ended unseen and left its id to another.
  const auto pids = list();
  note_exits();
  std::vector<ProcessParent> out;
  std::vector<std::uint32_t> unread;
  for (const auto pid : pids) {
    const auto it = held_.find(pid);
    if (it == held_.end()) {
      unread.push_back(pid);
      continue;
    }
    Held& held = it->second;
    held.listed = call_;
    if (held.ended) continue;
    if (parent_stands(held)) {
      out.push_back({pid, held.parent});
    } else {
      unread.push_back(pid);
    }
  }
  read_parents(unread, out);
  std::erase_if(held_, [&](const auto& entry) { return entry.second.listed != call_; });
  // Kept for the next listing: the processes found, without those that ended unheld.
  listing_.clear();
  for (const auto& process : out) listing_.push_back(process.pid);
  for (const auto& [pid, held] : held_) {
    if (held.ended) listing_.push_back(pid);
  }
  return out;
}

void ProcessReader::read_parents(const std::vector<std::uint32_t>& pids,
                                 std::vector<ProcessParent>& out) {
  struct Read {
    std::uint32_t pid = 0;
    bool opens = false;  // whether this call opens the process's pidfd
    UniqueFd pidfd;
    bool found = false;
    bool ended = false;
    std::optional<std::uint32_t> parent;
  };
  std::vector<Read> reads(pids.size());
  std::size_t room = options_.pidfd_room > held_.size() ? options_.pidfd_room - held_.size() : 0;
  for (std::size_t i = 0; i < pids.size(); ++i) {
    reads[i].pid = pids[i];
    reads[i].opens = room > 0 && !held_.contains(pids[i]);
    if (reads[i].opens) --room;
  }
  // Every pidfd is opened before any stat is read, so that a parent's pidfd names the very
  // process that a child's stat names.
  in_parallel(reads.size(), [&](std::size_t begin, std::size_t end) {
    for (auto i = begin; i < end; ++i) {
      Read& read = reads[i];
      if (!read.opens) continue;
      read.pidfd = UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, read.pid, 0)));
      epoll_event exit{};
      exit.events = EPOLLIN;
      exit.data.u64 = read.pid;
      if (read.pidfd.valid() && ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, read.pidfd.get(), &exit))
        read.pidfd.reset();
    }
  });
  const int proc_fd = dir_ ? ::dirfd(dir_.get()) : -1;
  in_parallel(reads.size(), [&](std::size_t begin, std::size_t end) {
    std::string stat;
    for (auto i = begin; i < end; ++i) {
      Read& read = reads[i];
      read.found = read_process_file(proc_fd, read.pid, "stat", stat) && !stat.empty();
      if (!read.found) continue;
      read.parent = parent_from_stat(stat);
      read.ended = ended_in_stat(stat);
    }
  });
  for (auto& read : reads) {
    auto it = held_.find(read.pid);
    if (!read.found) {
      // Ended while we looked: left out.
      if (it != held_.end()) held_.erase(it);
      continue;
    }
    if (read.pidfd.valid()) {
      it = held_.try_emplace(read.pid).first;
      it->second.pidfd = std::move(read.pidfd);
      it->second.opened = call_;
    }
    if (it != held_.end()) {
      it->second.parent = read.parent;
      it->second.read = call_;
      it->second.listed = call_;
      it->second.ended = read.ended;
    }
    if (!read.ended) out.push_back({read.pid, read.parent});
  }
}

std::vector<std::uint32_t> ProcessReader::with_environ(std::string_view text) {
  const auto pids = list();
  const int proc_fd = dir_ ? ::dirfd(dir_.get()) : -1;
  // char, not bool: the workers write neighbouring entries.
  std::vector<char> marked(pids.size(), 0);
  in_parallel(pids.size(), [&](std::size_t begin, std::size_t end) {
    std::string environ;
    for (auto i = begin; i < end; ++i) {
      marked[i] =
          read_environ(proc_fd, pids[i], environ) && platform::environ_contains(environ, text);
    }
  });
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < pids.size(); ++i) {
    if (marked[i]) out.push_back(pids[i]);
  }
  return out;
}

bool ProcessReader::environ_contains(std::uint32_t pid, std::string_view text) {
  std::string environ;
  return read_environ(dir_ ? ::dirfd(dir_.get()) : -1, pid, environ) &&
         platform::environ_contains(environ, text);
}

}  // namespace ambrin::platform
