#include "mcp/gateway_start.hpp"

#include "mcp/gateway_destroy.hpp"
#include "mcp/gateway_env.hpp"
#include "mcp/gateway_install.hpp"
#include "mcp/process/managed.hpp"
#include "platform/log.hpp"
#include "sidecar/nodejs/node_sidecar.hpp"
#include "util/text.hpp"

namespace ambrin::mcp {
namespace {

std::string as_text(const std::filesystem::path& path) {
  return utf8_lossy(path.string());
}

}  // namespace

void start_gateway(const McpContext& context, const WriteGatewayConfig& write_config) {
  auto log = log::get("ambrin_client_lib::mcp::gateway");
  // Held until the gateway runs, so a close never falls between a start's steps.
  std::unique_lock lock(context.starts->mutex);
  if (context.starts->closed) return;
  destroy_gateway(context);
  const auto entry = install_gateway(context);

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
  context.starts->running_pid = gateway->pid;
  lock.unlock();

  // Only the output is followed; the gateway's id is in its pid file.
  while (auto event = gateway->events.next()) {
    if (event->kind != platform::ChildEvent::Kind::Terminated) {
      log->info("stderr: {}", event->text);
    }
  }
  lock.lock();
  if (context.starts->running_pid == gateway->pid) context.starts->running_pid.reset();
}

std::string reload(const McpContext& context, const WriteGatewayConfig& write_config) {
  start_gateway(context, write_config);
  return "started";
}

void stop(const McpContext& context) {
  destroy_gateway(context);
}

void close_gateway(const McpContext& context) {
  std::lock_guard lock(context.starts->mutex);
  context.starts->closed = true;
  destroy_gateway(context);
  // A gateway that has not written its pid file yet is still this program's child.
  if (context.starts->running_pid) {
    kill_process_tree(static_cast<std::uint32_t>(*context.starts->running_pid),
                      managed_marker(context.managed_by));
  }
}

}  // namespace ambrin::mcp
