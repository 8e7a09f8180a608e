/*
 * Turns the entries of one store into proxy server entries, in store order. Each value is parsed
 * on its own, so a bad one costs only itself, and a disabled one is dropped without a log line.
 * The others become an SSE or a stdio server, by the connection their record holds.
 */
#include "mcp/external.hpp"

#include "core/records.hpp"
#include "platform/log.hpp"

namespace ambrin::mcp {

std::vector<ProxyServerConfig> read_external_servers(
    const std::optional<StoreEntries>& mcp_store,
    const std::map<std::string, std::string>& commands,
    const std::map<std::string, std::string>& extra_env) {
  std::vector<ProxyServerConfig> servers;
  if (!mcp_store) return servers;
  for (const auto& [key, value] : *mcp_store) {
    auto record = json_read::read<ExternalMcpMeta>(value);
    if (!record) {
      log::get("ambrin_client_lib::mcp::gateway")
          ->info("Error parsing value for key {}: {}", key, record.error());
      continue;
    }
    if (!record->enabled) continue;
    if (const auto* sse = std::get_if<SseConnectConfig>(&record->configure.value)) {
      servers.push_back(ProxySseServer{record->name, sse->url, sse->headers});
      continue;
    }
    const auto& stdio = std::get<StdioConnectConfig>(record->configure.value);
    // The whole string must match: with "npx" in `commands`, "/usr/bin/npx" finds nothing and
    // stays as written.
    auto program = commands.find(stdio.command);
    auto env = stdio.env;
    // Assignment lets the caller's value win: an entry's A=1 with an extra A=2 gives A=2.
    for (const auto& [name, text] : extra_env) env[name] = text;
    servers.push_back(ProxyStdioServer{record->name,
                                       program == commands.end() ? stdio.command : program->second,
                                       record->name, stdio.args, std::move(env)});
  }
  return servers;
}

}  // namespace ambrin::mcp
