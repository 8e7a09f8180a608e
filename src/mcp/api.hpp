#pragma once

#include <string>

#include "core/records.hpp"
#include "mcp/context.hpp"
#include "mcp/gateway_start.hpp"
#include "shell/ipc.hpp"

namespace ambrin::mcp {

// Command `install`: installs the catalogue server's package, sending each
// installer line and then "exit: <code>" over the channel; "installed" or "failed".
std::string install(const McpContext& context, const McpServerMeta& metadata,
                    const shell::ChannelPtr& channel);

// Command `uninstall`: removes the server's package folder; "uninstalled".
std::string uninstall(const McpContext& context, const std::string& id);

// Command `reload`: a gateway start; "started" once that gateway's output has ended.
std::string reload(const McpContext& context, const WriteGatewayConfig& write_config);

// Command `stop`: ends the gateway.
void stop(const McpContext& context);

}  // namespace ambrin::mcp
