#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mcp/proxy_config.hpp"
#include "mcp/store_entries.hpp"

namespace ambrin::mcp {

// Entries for the enabled servers of the store `mcp.json` (nothing when the
// store is not open). Stdio commands named in `commands` ("node", "npx", ...)
// become the runtime's program; `extra_env` is set over each stdio server's env.
// Unreadable entries are logged and left out.
std::vector<ProxyServerConfig> read_external_servers(
    const std::optional<StoreEntries>& mcp_store,
    const std::map<std::string, std::string>& commands,
    const std::map<std::string, std::string>& extra_env);

}  // namespace ambrin::mcp
