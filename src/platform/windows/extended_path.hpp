#pragma once

#include <string>
#include <string_view>

namespace ambrin::platform::windows {

// A path reported with the extended-length prefix "\\?\" before a drive
// letter, without that prefix when the shorter form names the same file;
// any other path unchanged.
std::string strip_extended_prefix(std::string_view path);

}  // namespace ambrin::platform::windows
