#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/app_paths.hpp"
#include "platform/child_process.hpp"
#include "util/result.hpp"

namespace ambrin::mcp {

// Gateway starts of one program and its close. The close never waits for a
// start: it marks the program closed and ends the gateways it knows of; a start
// looks at the mark before it spawns and ends its own gateway when the mark came
// while it was spawning. `mutex` is held only for these looks, never across work.
struct GatewayStarts {
  std::mutex mutex;
  bool closed = false;
  std::vector<int> spawned;  // gateways this program spawned whose output has not ended
  // One gateway package install at a time: a start's, or a client's (change_connect).
  std::mutex install;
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
