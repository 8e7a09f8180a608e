#include "mcp/process/managed.hpp"

#include <unistd.h>

#include <vector>

#include "platform/process_reader.hpp"
#include "platform/processes.hpp"

namespace ambrin::mcp {
platform::EnvEntries managed_process_env(std::string_view value) {
  return {{std::string(kManagedByName), std::string(value)}};
}

std::string managed_marker(std::string_view value) {
  return std::string(kManagedByName) + "=" + std::string(value);
}

std::optional<std::uint32_t> parse_pid(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

void kill_process_tree(std::uint32_t pid, std::string_view marker,
                       platform::ProcessReader& reader) {
  // A program started with the marker in its own environment must not end itself.
  const auto self = static_cast<std::uint32_t>(::getpid());
  if (pid == self) return;
  // Only the process's own mark and the parent ids of all processes are
  // needed, not every environment; one that has ended has no readable mark.
  if (!reader.environ_contains(pid, marker)) return;
  const auto parents = reader.parents();
  platform::kill_process(pid);
  for (const auto& process : parents) {
    if (process.parent == pid && process.pid != self) platform::kill_process(process.pid);
  }
}

void kill_process_tree(std::uint32_t pid, std::string_view marker) {
  platform::ProcessReader reader;
  kill_process_tree(pid, marker, reader);
}

void kill_managed_processes(std::string_view pid_text, std::string_view marker) {
  // One reader for the whole run, so that each snapshot reads only what changed.
  platform::ProcessReader reader;
  if (auto pid = parse_pid(pid_text)) kill_process_tree(*pid, marker, reader);
  for (auto pid : reader.with_environ(marker)) kill_process_tree(pid, marker, reader);
}

}  // namespace ambrin::mcp
