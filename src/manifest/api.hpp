#pragma once

#include <string>

#include "platform/app_paths.hpp"

namespace ambrin::manifest {

// Body of the command `read_servers`: the cached catalogue text, or "{}".
std::string read_servers(const AppPaths& paths);

// Body of the command `catalogue_stamp`: a short text that changes whenever the cached
// catalogue file is replaced or rewritten (its size and modification time), or "" when there
// is none. The page compares it with the stamp of the text it holds, so that an unchanged
// catalogue is not read and sent again.
std::string catalogue_stamp(const AppPaths& paths);

}  // namespace ambrin::manifest
