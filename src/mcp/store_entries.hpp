#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace ambrin::mcp {

// A store's contents as the store facility hands them out: key and JSON value.
using StoreEntries = std::vector<std::pair<std::string, nlohmann::json>>;

}  // namespace ambrin::mcp
