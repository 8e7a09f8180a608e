#include "monitor/monitor.hpp"

#include "platform/digest.hpp"
#include "platform/log.hpp"

namespace ambrin::monitor {
namespace {

std::shared_ptr<spdlog::logger> logger() {
  return log::get("ambrin_client_lib::monitor");
}

}  // namespace

std::chrono::seconds monitor_poll_interval(const LoopTiming& timing) {
  return std::chrono::seconds(timing.uniform(1, 4));
}

void poll_servers(MonitorState& state) {
  auto response = state.client->send({.url = state.url, .time_limit = state.time_limit});
  if (!response) {
    logger()->warn("Failed to fetch data: {}", response.error());
    return;
  }
  // A body that broke off is dropped without a word; the last digest stays.
  if (response->body_error) return;
  // Any status counts: an error page after a normal answer is a change too.
  auto digest = md5_hex(response->body);
  if (!digest) {
    logger()->warn("Failed to fetch data: {}", digest.error());
    return;
  }
  if (!state.last_digest.empty() && state.last_digest != *digest) {
    state.emit("servers-changed", "changed");
    logger()->warn("data changed");
  }
  state.last_digest = std::move(*digest);
}

void monitor_servers(MonitorState state, const LoopTiming& timing) {
  while (timing.sleep(monitor_poll_interval(timing))) poll_servers(state);
}

void start_monitor(shell::EmitAll emit, const Spawn& spawn, LoopTiming timing, std::string url) {
  spawn([state = MonitorState{std::move(url), std::move(emit), {}},
         timing = std::move(timing)]() mutable { monitor_servers(std::move(state), timing); });
}

}  // namespace ambrin::monitor
