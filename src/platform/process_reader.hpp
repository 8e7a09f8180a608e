#pragma once

#include <dirent.h>
#include <sys/epoll.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/unique_fd.hpp"

namespace ambrin::platform {

// A process id with its parent's id.
struct ProcessParent {
  std::uint32_t pid;
  std::optional<std::uint32_t> parent;
};

// Reads the processes of the machine for one run of sweeps and tree kills; every call answers
// for the moment it is made. Between calls it holds a pidfd on each process it has read: a
// process's parent id changes only when its parent ends, and the pidfds tell which processes
// have ended, so a call reads again only the processes that are new, whose parent has ended, or
// that it holds no pidfd on. /proc is listed again only when a process id has been handed out
// since the previous listing. Large batches are read on a few threads.
class ProcessReader {
 public:
  struct Options {
    std::size_t pidfd_room;  // at most this many pidfds are held
    // A pidfd tells when its process is reaped (EPOLLHUP), so an ended process can be
    // remembered until then.
    bool reaping_reported;
    // The last process id handed out may be read, to tell whether a listing still holds. Ids
    // chosen by the caller (clone3's set_tid, open only to privileged checkpoint-restore tools)
    // do not move it.
    bool last_pid_readable;
  };
  // The options this machine allows.
  static Options machine_options();

  ProcessReader();
  explicit ProcessReader(Options options);
  ProcessReader(const ProcessReader&) = delete;
  ProcessReader& operator=(const ProcessReader&) = delete;

  // Every process that has not ended, with its parent.
  std::vector<ProcessParent> parents();

  // Every process whose environment contains `text` (as environ_contains), each once.
  std::vector<std::uint32_t> with_environ(std::string_view text);

  // Whether the process's environment contains `text`; false when it cannot be read.
  bool environ_contains(std::uint32_t pid, std::string_view text);

 private:
  // A process the reader holds a pidfd on.
  struct Held {
    UniqueFd pidfd;
    std::optional<std::uint32_t> parent;
    std::uint64_t opened = 0;  // the call that opened the pidfd
    std::uint64_t read = 0;    // the call that read the parent
    std::uint64_t listed = 0;  // the last call that found the process
    bool ended = false;
  };

  std::vector<std::uint32_t> list();
  void note_exits();
  bool parent_stands(const Held& held) const;
  void read_parents(const std::vector<std::uint32_t>& pids, std::vector<ProcessParent>& out);

  std::unique_ptr<DIR, int (*)(DIR*)> dir_;
  UniqueFd epoll_;
  UniqueFd last_pid_;
  std::string last_pid_listed_;  // the last id handed out before the listing began
  std::vector<std::uint32_t> listing_;
  std::unordered_map<std::uint32_t, Held> held_;
  std::vector<epoll_event> events_;
  Options options_;
  std::uint64_t call_ = 0;
};

}  // namespace ambrin::platform
