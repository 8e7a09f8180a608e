/*
 * Turns the facts and folder that a derived class supplies into one configuration path, then
 * answers status queries or edits the program's entry there through the functions of config.hpp.
 * Nothing is cached, so a result reflects the disk at the time of the call. Both reads and edits
 * depend on that path being absolute.
 */
#include "integration/apps/app_integration.hpp"

#include "integration/config.hpp"
#include "platform/log.hpp"
#include "util/text.hpp"

namespace ambrin::integration {
namespace {

namespace fs = std::filesystem;

// Something exists there (its metadata can be read).
bool path_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

}  // namespace

nlohmann::ordered_json to_json(const AppInfo& info) {
  return {{"id", info.id},
          {"name", info.name},
          {"enabled", info.enabled},
          {"available", info.available},
          {"transport_type", info.transport_type == TransportType::Stdio ? "Stdio" : "Sse"}};
}

nlohmann::ordered_json to_json(const std::vector<AppInfo>& infos) {
  // Starting from an explicit array makes an empty list dump as [] rather than null.
  auto list = nlohmann::ordered_json::array();
  for (const auto& info : infos) list.push_back(to_json(info));
  return list;
}

std::string ConfigFileApp::id() const {
  return std::string(facts().id);
}

TransportType ConfigFileApp::transport_type() const {
  return facts().transport_type;
}

AppInfo ConfigFileApp::info(const AppPaths& paths) const {
  const fs::path dir = app_dir(paths);
  const fs::path config = config_path(paths);
  // Without a home folder a client's folder below it is unknown: never look in the working folder.
  const bool known = dir.is_absolute();
  // Only the key is looked for, so an entry that cannot be read as a transport still counts as
  // enabled.
  const bool enabled = known && path_exists(config) && is_app_connected(config);
  log::get("ambrin_client_lib::integration::apps")
      ->info("app_data_dir: {}", debug_quoted(utf8_lossy(dir.native())));
  const ClientFacts& client = facts();
  return AppInfo{std::string(client.id), std::string(client.name), enabled,
                 known && path_exists(dir), client.transport_type};
}

std::optional<McpConnectTransport> ConfigFileApp::entry(const AppPaths& paths) const {
  const fs::path config = config_path(paths);
  if (!config.is_absolute()) return std::nullopt;
  return app_entry(config);
}

Result<void> ConfigFileApp::connect(const AppPaths& paths,
                                    const McpConnectTransport& transport) const {
  const fs::path config = config_path(paths);
  if (!config.is_absolute()) return err("HOME is not set");
  return connect_app_config(config, transport);
}

Result<void> ConfigFileApp::disconnect(const AppPaths& paths) const {
  const fs::path config = config_path(paths);
  // Nothing to remove counts as success; without this check, reading a missing file would come
  // back as an error.
  if (!config.is_absolute() || !path_exists(config)) return {};
  return disconnect_app_config(config);
}

fs::path ConfigFileApp::config_path(const AppPaths& paths) const {
  // A relative folder gives a relative result, which the callers test for: home "/home/u" leads to
  // "/home/u/.cursor/mcp.json", an empty home to ".cursor/mcp.json".
  return app_dir(paths) / facts().config_file;
}

}  // namespace ambrin::integration
