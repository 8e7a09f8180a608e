#include "mcp/gateway_start.hpp"

#include "mcp/gateway_destroy.hpp"
#include "mcp/gateway_env.hpp"
#include "mcp/gateway_install.hpp"
#include "mcp/process/managed.hpp"
#include "platform/log.hpp"
#include "platform/processes.hpp"
#include "sidecar/nodejs/node_sidecar.hpp"
#include "util/text.hpp"

namespace ambrin::mcp {
namespace {

std::string as_text(const std::filesystem::path& path) {
  return utf8_lossy(path.string());
}

bool is_closed(GatewayStarts& starts) {
  std::lock_guard lock(starts.mutex);
  return starts.closed;
}

// Ends a gateway this program spawned, with its direct children once it runs,
// and also before its program has begun (it does not carry the mark yet).
void end_spawned(const McpContext& context, int pid) {
  const auto id = static_cast<std::uint32_t>(pid);
  kill_process_tree(id, managed_marker(context.managed_by));
  platform::kill_own_child(id);
}

}  // namespace

void start_gateway(const McpContext& context, const WriteGatewayConfig& write_config) {
  auto log = log::get("ambrin_client_lib::mcp::gateway");
  GatewayStarts& starts = *context.starts;
  if (is_closed(starts)) return;
  destroy_gateway(context);
  const auto entry = [&] {
    std::lock_guard install(starts.install);
    return install_gateway(context);
  }();
  // The install may have taken long; a close meanwhile means no gateway at all.
  if (is_closed(starts)) return;

  auto config = write_config();
  if (!config) {
    log->error("Failed to write the gateway configuration: {}", config.error());
    return;
  }
  log->info("proxy_config_path: {}", debug_quoted(as_text(*config)));

  auto env = gateway_env(context);
  if (!env) {
    log->error("failed to start mcp-gateway {}", env.error());
    return;
  }
  for (auto& [name, value] : managed_process_env(context.managed_by)) {
    platform::set_env(*env, name, value);
  }
  auto node = sidecar::NodeSidecar().executable(context.paths);
  if (!node) {
    log->error("failed to start mcp-gateway {}", node.error());
    return;
  }
  auto gateway = platform::spawn_child({.program = as_text(*node),
                                        .args = {as_text(entry), as_text(*config), "--sse"},
                                        .env = to_entries(*env),
                                        .clear_env = true,
                                        .working_dir = {}});
  if (!gateway) {
    log->error("failed to start mcp-gateway {}", gateway.error());
    return;
  }
  {
    std::lock_guard lock(starts.mutex);
    // The close came while spawning: it did not know this gateway, so end it here.
    if (starts.closed) {
      end_spawned(context, gateway->pid);
    } else {
      starts.spawned.push_back(gateway->pid);
    }
  }

  // Only the output is followed; the gateway's id is in its pid file.
  while (auto event = gateway->events.next()) {
    if (event->kind != platform::ChildEvent::Kind::Terminated) {
      log->info("stderr: {}", event->text);
    }
  }
  std::lock_guard lock(starts.mutex);
  std::erase(starts.spawned, gateway->pid);
}

void close_gateway(const McpContext& context) {
  std::vector<int> spawned;
  {
    std::lock_guard lock(context.starts->mutex);
    context.starts->closed = true;
    spawned = context.starts->spawned;
  }
  destroy_gateway(context);
  // A gateway that has not written its pid file yet is still this program's child.
  for (int pid : spawned) end_spawned(context, pid);
}

}  // namespace ambrin::mcp
