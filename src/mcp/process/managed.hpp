#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/child_process.hpp"
#include "platform/process_reader.hpp"

namespace ambrin::mcp {

inline constexpr std::string_view kManagedByName = "MANAGED_BY";
inline constexpr std::string_view kManagedByValue = "Ambrin";

// The mark the gateway carries in its environment: MANAGED_BY=<value>.
platform::EnvEntries managed_process_env(std::string_view value = kManagedByValue);

// "MANAGED_BY=<value>": a process is marked when an environment entry contains it.
std::string managed_marker(std::string_view value = kManagedByValue);

// A pid file's trimmed text as a process id: an optional "+", then decimal
// digits only, below 2^32.
std::optional<std::uint32_t> parse_pid(std::string_view text);

// Kills the process named by `pid_text` when it is marked, then every marked
// process, each with its direct children.
void kill_managed_processes(std::string_view pid_text, std::string_view marker);

// Kills the process and its direct children, only when it is marked. Each call
// reads the processes afresh; a reader shared by the calls of one run reads
// again only what changed in between.
void kill_process_tree(std::uint32_t pid, std::string_view marker, platform::ProcessReader& reader);
void kill_process_tree(std::uint32_t pid, std::string_view marker);

}  // namespace ambrin::mcp
