/*
 * Accepts an id as one path component: "a.b" passes, "a/b" and ".." fail.
 */
#include "mcp/folder_name.hpp"

namespace ambrin::mcp {

bool is_single_folder_name(std::string_view id) {
  if (id.empty() || id == "." || id == "..") return false;
  // The length 4 is given because the view would otherwise end before the NUL.
  return id.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

}  // namespace ambrin::mcp
