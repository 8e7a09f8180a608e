/*
 * Connects clients to the gateway with an entry that fits their transport type: a fixed local URL
 * for SSE, a node command line for stdio. Connecting and the later refresh build the stdio entry
 * through the same function, so comparing a stored entry with a new one shows whether it is out of
 * date. If that entry cannot be built, neither writes it.
 */
#include "integration/api.hpp"

#include "integration/apps/app_list.hpp"
#include "platform/log.hpp"
#include "util/text.hpp"

namespace ambrin::integration {
namespace {

std::string path_text(const std::filesystem::path& path) {
  return utf8_lossy(path.native());
}

std::shared_ptr<spdlog::logger> logger() {
  return log::get("ambrin_client_lib::integration::api");
}

}  // namespace

McpConnectTransport gateway_sse_transport() {
  return McpConnectTransport{SseConnectConfig{"http://localhost:1598/sse", {}}};
}

Result<McpConnectTransport> gateway_stdio_transport(const GatewayLaunch& gateway) {
  const std::string config = path_text(gateway.gateway_config_path());
  const std::string script = path_text(gateway.install_gateway());
  auto runtime_dir = gateway.node_runtime_dir();
  if (!runtime_dir) return runtime_dir.error_value();
  const std::string node = path_text(*runtime_dir / "node");
  // node runs its first argument as the script and hands it the rest, so the script must come
  // before the configuration path.
  return McpConnectTransport{StdioConnectConfig{node, {script, config}, {}}};
}

nlohmann::ordered_json connects(const AppPaths& paths) {
  return to_json(app_infos(paths));
}

Result<void> change_connect(const AppPaths& paths, const GatewayLaunch& gateway,
                            const std::string& client_id, bool enabled) {
  auto app = find_app(app_list(), client_id);
  if (!app) return err("Client " + client_id + " not found");
  logger()->info("change_connect: {}, {}", client_id, enabled ? "true" : "false");
  // Decided before a transport is built, so removing an entry does not call install_gateway.
  if (!enabled) return app->disconnect(paths);

  if (app->info(paths).transport_type == TransportType::Sse) {
    return app->connect(paths, gateway_sse_transport());
  }
  auto transport = gateway_stdio_transport(gateway);
  if (!transport) return transport.error_value();
  return app->connect(paths, *transport);
}

void refresh_client_entries(const AppPaths& paths, const GatewayLaunch& gateway) {
  // Asked for once, and only when a client holds an entry to compare: it waits for the
  // gateway package's install.
  std::optional<Result<McpConnectTransport>> wanted;
  for (const auto& app : app_list()) {
    if (app->transport_type() != TransportType::Stdio) continue;
    auto entry = app->entry(paths);
    if (!entry || !std::holds_alternative<StdioConnectConfig>(entry->value)) continue;
    // The outer optional tells whether the entry was asked for yet, the inner Result whether that
    // worked; later clients reuse it.
    if (!wanted) wanted = gateway_stdio_transport(gateway);
    if (!*wanted) {
      logger()->warn("Failed to refresh the client entries: {}", wanted->error());
      return;
    }
    // Equal means the same command, the same args in the same order and the same env; such a
    // client is not written again.
    if (*entry == **wanted) continue;
    if (auto written = app->connect(paths, **wanted); !written) {
      logger()->warn("Failed to refresh the entry of {}: {}", app->id(), written.error());
    } else {
      logger()->info("refresh_connect: {}", app->id());
    }
  }
}

}  // namespace ambrin::integration
