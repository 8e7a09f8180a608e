#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace ambrin::platform::windows {

// Cuts a path list at every semicolon outside double quotes; the quotes are
// dropped, empty entries kept.
std::vector<std::string> split_path_list(std::string_view list);

// Joins entries with semicolons, quoting an entry that holds one; an entry
// holding a double quote cannot be written.
Result<std::string> join_path_list(const std::vector<std::string>& entries);

}  // namespace ambrin::platform::windows
