#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/app_paths.hpp"
#include "platform/child_process.hpp"
#include "util/result.hpp"

namespace ambrin::mcp {

// What the gateway operations take from the running program. The program
// builds it once with `host_mcp_context`; tests give their own folders,
// environment, clock and marker value.
struct McpContext {
  AppPaths paths;
  platform::EnvEntries environment;                // the program's own environment
  std::function<Result<std::string>()> time_zone;  // the machine's IANA name
  std::function<std::chrono::system_clock::time_point()> now;
  std::string managed_by = "Ambrin";  // marker value of the gateway's processes
};

McpContext host_mcp_context(AppPaths paths);

}  // namespace ambrin::mcp
