/*
 * Derives the gateway's paths from the app data folder, except for the package, which lies under
 * the resources and needs the delivered version for its name.
 */
#include "mcp/gateway_paths.hpp"

#include "core/versions.hpp"

namespace ambrin::mcp {

std::filesystem::path gateway_config_path(const AppPaths& paths) {
  return paths.app_data() / "mcp-proxy" / "config.json";
}

std::filesystem::path package_cache_dir(const AppPaths& paths) {
  return paths.app_data() / ".cache";
}

std::filesystem::path gateway_pid_path(const AppPaths& paths) {
  return paths.app_data() / "mcp-proxy" / "pid";
}

// The installer run empties this folder, so the configuration, pid and version files lie beside it
// and not inside.
std::filesystem::path gateway_install_dir(const AppPaths& paths) {
  return paths.app_data() / "mcp-proxy" / "runtime";
}

// Lies inside the install folder: once that is emptied the script is missing, and the next
// `install_gateway` call installs again.
std::filesystem::path gateway_entry_script(const AppPaths& paths) {
  return gateway_install_dir(paths) / "node_modules" / "@ambrin" / "gateway" / "dist" / "index.js";
}

std::filesystem::path gateway_version_path(const AppPaths& paths) {
  return paths.app_data() / "mcp-proxy" / "version";
}

std::filesystem::path gateway_lock_path(const AppPaths& paths) {
  return paths.app_data() / "mcp-gateway.lock";
}

// Asks for the versions at each call and passes on their error. Gateway version 1.2.0 gives
// ambrin-gateway-1.2.0.tgz; whether that file exists is not checked.
Result<std::filesystem::path> gateway_package_path(const AppPaths& paths) {
  auto versions = read_versions(paths);
  if (!versions) return versions.error_value();
  return paths.resources() / "mcp-gateway" / ("ambrin-gateway-" + versions->gateway + ".tgz");
}

}  // namespace ambrin::mcp
