#include "mcp/gateway_paths.hpp"

namespace ambrin::mcp {

std::filesystem::path gateway_config_path(const AppPaths& paths) {
  return paths.app_data() / "mcp-proxy" / "config.json";
}

std::filesystem::path package_cache_dir(const AppPaths& paths) {
  return paths.app_data() / ".cache";
}

}  // namespace ambrin::mcp
