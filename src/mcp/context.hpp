#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/app_paths.hpp"
#include "platform/child_process.hpp"
#include "util/result.hpp"

namespace ambrin::mcp {

// Gateway starts of one program, taking turns with its close: once closed,
// nothing starts a gateway any more.
struct GatewayStarts {
  std::mutex mutex;
  bool closed = false;
  std::optional<int> running_pid;  // the gateway this program started, until its output ends
};

// What the gateway operations take from the running program. The program
// builds it once with `host_mcp_context`; tests give their own folders,
// environment, clock and marker value.
struct McpContext {
  AppPaths paths;
  platform::EnvEntries environment;                // the program's own environment
  std::function<Result<std::string>()> time_zone;  // the machine's IANA name
  std::function<std::chrono::system_clock::time_point()> now;
  std::string managed_by = "Ambrin";  // marker value of the gateway's processes
  std::shared_ptr<GatewayStarts> starts = std::make_shared<GatewayStarts>();  // shared by copies
};

McpContext host_mcp_context(AppPaths paths);

}  // namespace ambrin::mcp
