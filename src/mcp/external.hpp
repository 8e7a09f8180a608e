#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mcp/proxy_config.hpp"

namespace ambrin::mcp {

// A store's contents as the store facility hands them out: key and JSON value.
using StoreEntries = std::vector<std::pair<std::string, nlohmann::json>>;

// Entries for the enabled servers of the store `mcp.json` (nothing when the
// store is not open). Stdio commands named in `commands` ("node", "npx", ...)
// become the runtime's program; `extra_env` is set over each stdio server's env.
// Unreadable entries are logged and left out.
std::vector<ProxyServerConfig> read_external_servers(
    const std::optional<StoreEntries>& mcp_store,
    const std::map<std::string, std::string>& commands,
    const std::map<std::string, std::string>& extra_env);

}  // namespace ambrin::mcp
