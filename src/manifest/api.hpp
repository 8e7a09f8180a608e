#pragma once

#include <string>

#include "platform/app_paths.hpp"

namespace ambrin::manifest {

// Body of the command `read_servers`: the cached catalogue text, or "{}".
std::string read_servers(const AppPaths& paths);

}  // namespace ambrin::manifest
