/*
 * Answers the `read_servers` command from the catalogue's cache file, without any request.
 */
#include "manifest/api.hpp"

#include "manifest/servers.hpp"

namespace ambrin::manifest {

std::string read_servers(const AppPaths& paths) {
  return read_catalogue_cache(paths);
}

}  // namespace ambrin::manifest
