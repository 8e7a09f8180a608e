#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/records.hpp"
#include "mcp/external.hpp"
#include "mcp/gateway_paths.hpp"
#include "mcp/proxy_config.hpp"
#include "platform/app_paths.hpp"
#include "sidecar/sidecar.hpp"
#include "util/result.hpp"

namespace ambrin::mcp {

// What the configuration needs of the delivered runtimes.
struct GatewayRuntimes {
  // The runtime folders joined as a path list (GATEWAY_ADDITIONAL_PATH).
  std::string additional_path;
  // Command name ("node", "npm", "npx", "uv", "uvx") to the runtime's program.
  std::map<std::string, std::string> commands;
  // The launch command of a package of a catalogue type, given its folder and
  // name; nullopt when no runtime serves the type.
  std::function<std::optional<Result<sidecar::SidecarCommand>>(
      const std::string& type, const std::filesystem::path& package_dir,
      const std::string& package)>
      launch;
};

// The delivered Node.js and uv runtimes; fails when their folders cannot be found.
Result<GatewayRuntimes> host_gateway_runtimes(const AppPaths& paths);

// The arguments and environment that a server's settings give, defaults
// replaced by its `args`; values of "array" properties split at line feeds.
struct SettingOutputs {
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
};
SettingOutputs setting_outputs(const McpServer& server);

// The gateway document for the two stores' contents (nullopt: store not open):
// manually added servers first, then the enabled catalogue servers. Entries that
// cannot be read or launched are logged and left out.
ProxyConfig build_gateway_config(const std::optional<StoreEntries>& servers_store,
                                 const std::optional<StoreEntries>& mcp_store,
                                 const GatewayRuntimes& runtimes,
                                 const std::filesystem::path& package_cache);

// Builds the document and replaces `gateway_config_path` with it, readable by the
// user alone (it holds the servers' keys). Answers the path.
Result<std::filesystem::path> write_gateway_config(const AppPaths& paths,
                                                   const std::optional<StoreEntries>& servers_store,
                                                   const std::optional<StoreEntries>& mcp_store,
                                                   const GatewayRuntimes& runtimes);

// The same with the delivered runtimes.
Result<std::filesystem::path> write_gateway_config(const AppPaths& paths,
                                                   const std::optional<StoreEntries>& servers_store,
                                                   const std::optional<StoreEntries>& mcp_store);

}  // namespace ambrin::mcp
