#pragma once

#include <filesystem>

#include "platform/app_paths.hpp"

namespace ambrin::mcp {

// Where the gateway and the installed servers keep their files. These only
// compute paths; nothing is created or checked.

std::filesystem::path gateway_config_path(const AppPaths& paths);  // mcp-proxy/config.json
std::filesystem::path package_cache_dir(const AppPaths& paths);    // .cache

}  // namespace ambrin::mcp
