#pragma once

#include <filesystem>

#include "platform/app_paths.hpp"
#include "util/result.hpp"

namespace ambrin::mcp {

// Where the gateway and the installed servers keep their files. These only
// compute paths; nothing is created or checked.

std::filesystem::path gateway_config_path(const AppPaths& paths);  // mcp-proxy/config.json
std::filesystem::path package_cache_dir(const AppPaths& paths);    // .cache
std::filesystem::path gateway_pid_path(const AppPaths& paths);     // mcp-proxy/pid
std::filesystem::path gateway_install_dir(const AppPaths& paths);  // mcp-proxy/runtime
std::filesystem::path gateway_entry_script(const AppPaths& paths);
std::filesystem::path gateway_version_path(const AppPaths& paths);  // mcp-proxy/version
std::filesystem::path gateway_lock_path(const AppPaths& paths);     // mcp-gateway.lock

// The delivered gateway tarball: resources/mcp-gateway/ambrin-gateway-<gateway version>.tgz.
Result<std::filesystem::path> gateway_package_path(const AppPaths& paths);

}  // namespace ambrin::mcp
