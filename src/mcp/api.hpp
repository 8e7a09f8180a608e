#pragma once

#include <string>

#include "core/records.hpp"
#include "mcp/context.hpp"
#include "shell/ipc.hpp"

namespace ambrin::mcp {

// Command `install`: installs the catalogue server's package, sending each
// installer line and then "exit: <code>" over the channel; "installed" or "failed".
std::string install(const McpContext& context, const McpServerMeta& metadata,
                    const shell::ChannelPtr& channel);

// Command `uninstall`: removes the server's package folder; "uninstalled".
std::string uninstall(const McpContext& context, const std::string& id);

}  // namespace ambrin::mcp
