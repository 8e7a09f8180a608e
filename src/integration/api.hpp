#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>

#include "core/records.hpp"
#include "platform/app_paths.hpp"
#include "util/result.hpp"

namespace ambrin::integration {

// Where the gateway's files and runtime are, for the entry of a client that
// starts the gateway itself.
struct GatewayLaunch {
  std::function<std::filesystem::path()> gateway_config_path;
  // Installs or upgrades the gateway package when needed and answers its
  // entry script; blocks until the install has ended.
  std::function<std::filesystem::path()> install_gateway;
  // The Node.js runtime folder, holding the `node` program; an error when the
  // delivered versions cannot be read.
  std::function<Result<std::filesystem::path>()> node_runtime_dir;
};

// The entry of a client that reaches the running gateway over SSE.
McpConnectTransport gateway_sse_transport();

// The entry of a client that starts the gateway itself: node, with the entry
// script and the gateway configuration file. Waits for the package install.
Result<McpConnectTransport> gateway_stdio_transport(const GatewayLaunch& gateway);

// Body of the command `connects`: the three clients' states as a JSON array.
nlohmann::ordered_json connects(const AppPaths& paths);

// Body of the command `change_connect`: writes (`enabled`) or removes the
// program's entry in the client's configuration file.
Result<void> change_connect(const AppPaths& paths, const GatewayLaunch& gateway,
                            const std::string& client_id, bool enabled);

// For every client that starts the gateway itself and whose file holds the program's stdio
// entry: where that entry differs from the one `change_connect` would write now (a release
// that delivers another Node.js names another runtime folder), writes the new one as
// `change_connect` does. Run as the program starts; failures are logged.
void refresh_client_entries(const AppPaths& paths, const GatewayLaunch& gateway);

}  // namespace ambrin::integration
