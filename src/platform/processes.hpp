#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ambrin::platform {

// One process of a snapshot.
struct ProcessInfo {
  std::uint32_t pid;
  std::optional<std::uint32_t> parent;
  // "NAME=value" entries that are valid UTF-8; empty when unreadable.
  std::vector<std::string> environment;
};

// Every process of the machine at this moment, read from `proc_root`.
std::vector<ProcessInfo> process_snapshot(const std::string& proc_root = "/proc");

// Reads the NUL-separated environment of the process `pid` of the /proc folder open as
// `proc_fd` into `out`; false when it cannot be read. A live process shows an empty environment
// while it is in exec, so an empty one that may yet appear is read again for a short while.
bool read_environ(int proc_fd, std::uint32_t pid, std::string& out);

// Whether the text of /proc/<pid>/stat shows a process whose environment may yet read other than
// empty: alive, not ending, no kernel thread, and either still in exec (its code not yet placed)
// or with an environment laid out that is not empty (read just as an exec ended).
bool environment_pending(std::string_view stat);

// Whether an entry of the NUL-separated text of /proc/<pid>/environ that is
// valid UTF-8 contains `text`; entries that are not are passed over.
bool environ_contains(std::string_view environ, std::string_view text);

// Ends the process at once (SIGKILL); false when that failed.
bool kill_process(std::uint32_t pid);

// Ends the process at once when it is a child of this program, whatever its
// environment holds (a child between fork and exec still carries ours); false
// when it is not, or the kill failed.
bool kill_own_child(std::uint32_t pid);

// Ends every process of the group `group` at once (SIGKILL); false when none was ended.
bool kill_process_group(std::uint32_t group);

// The parent id in the text of /proc/<pid>/stat.
std::optional<std::uint32_t> parent_from_stat(std::string_view stat);

// The valid UTF-8 entries of the NUL-separated text of /proc/<pid>/environ.
std::vector<std::string> entries_from_environ(std::string_view environ);

}  // namespace ambrin::platform
