#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

// Windows rules for names: of environment variables, in path lists, of long paths.
namespace ambrin::platform::windows {

// Windows compares environment-variable names without regard to case.
// Negative, zero or positive, like strcmp.
int compare_env_names(std::string_view a, std::string_view b);

// Cuts a path list at every semicolon outside double quotes; the quotes are
// dropped, empty entries kept.
std::vector<std::string> split_path_list(std::string_view list);

// Joins entries with semicolons, quoting an entry that holds one; an entry
// holding a double quote cannot be written.
Result<std::string> join_path_list(const std::vector<std::string>& entries);

// A path reported with the extended-length prefix "\\?\" before a drive
// letter, without that prefix when the shorter form names the same file;
// any other path unchanged.
std::string strip_extended_prefix(std::string_view path);

}  // namespace ambrin::platform::windows
