/*
 * Bodies of the gateway commands, each forwarding to the installer or to the gateway's start and
 * end; the texts returned here become the commands' answers.
 */
#include "mcp/api.hpp"

#include "mcp/gateway_destroy.hpp"
#include "mcp/server_install.hpp"

namespace ambrin::mcp {

std::string install(const McpContext& context, const McpServerMeta& metadata,
                    const shell::ChannelPtr& channel) {
  // The callback holds `channel` by reference, so it is valid only during this call.
  return install_server(context, metadata.id, metadata.type, metadata.package,
                        [&](const std::string& message) { channel->send(message); });
}

std::string uninstall(const McpContext& context, const std::string& id) {
  return uninstall_server(context, id);
}

std::string reload(const McpContext& context, const WriteGatewayConfig& write_config) {
  start_gateway(context, write_config);
  return "started";
}

void stop(const McpContext& context) {
  destroy_gateway(context);
}

}  // namespace ambrin::mcp
