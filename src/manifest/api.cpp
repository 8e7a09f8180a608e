#include "manifest/api.hpp"

#include <filesystem>

#include "manifest/servers.hpp"

namespace ambrin::manifest {

std::string read_servers(const AppPaths& paths) {
  return read_catalogue_cache(paths);
}

std::string catalogue_stamp(const AppPaths& paths) {
  const auto path = catalogue_cache_path(paths);
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return "";
  const auto size = std::filesystem::file_size(path, error);
  if (error) return "";
  const auto modified = std::filesystem::last_write_time(path, error);
  if (error) return "";
  return std::to_string(size) + "-" + std::to_string(modified.time_since_epoch().count());
}

}  // namespace ambrin::manifest
