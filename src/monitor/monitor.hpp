#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/background.hpp"
#include "platform/http_client.hpp"
#include "shell/ipc.hpp"

namespace ambrin::monitor {

// The gateway's status endpoint.
inline constexpr char kGatewayServersUrl[] = "http://localhost:1598/servers";

// Owned by the monitor task alone.
struct MonitorState {
  std::string url = kGatewayServersUrl;
  shell::EmitAll emit;
  // Empty until the first successful fetch, then the MD5 of the last body.
  std::string last_digest;
  // A gateway that takes a connection and never answers would otherwise hold the
  // loop for good; a late answer is a failed fetch and the next poll tries again.
  std::chrono::milliseconds time_limit = std::chrono::seconds(5);
  // One client for every poll, so its connection to the gateway is reused.
  std::shared_ptr<http::Client> client = std::make_shared<http::Client>();
};

// The pause before each fetch: 1 to 4 whole seconds.
std::chrono::seconds monitor_poll_interval(const LoopTiming& timing);

// One fetch: emits `servers-changed` when the body's digest differs from the last one.
void poll_servers(MonitorState& state);

// Pauses and fetches until `timing.sleep` answers false (never, in the program).
void monitor_servers(MonitorState state, const LoopTiming& timing);

// Starts `monitor_servers` through `spawn` and returns at once.
void start_monitor(shell::EmitAll emit, const Spawn& spawn, LoopTiming timing,
                   std::string url = kGatewayServersUrl);

}  // namespace ambrin::monitor
