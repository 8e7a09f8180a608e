#pragma once

#include <string>
#include <string_view>

namespace ambrin::shell {

// The origin the program serves its pages from.
inline constexpr std::string_view kLocalOrigin = "ambrin://localhost";
inline constexpr std::string_view kLocalScheme = "ambrin";

// "scheme://host[:port]" of an absolute URI, the scheme and host in lower
// case; empty for a URI without an authority (about:blank, data:...).
std::string origin_of(std::string_view uri);

inline bool is_local_origin(std::string_view uri) {
  return origin_of(uri) == kLocalOrigin;
}

// What a web view does with a navigation of its top frame: the program's
// pages never leave the local origin; web addresses open in the user's browser.
enum class Navigation { Allow, OpenExternally, Refuse };
Navigation decide_navigation(std::string_view uri);

}  // namespace ambrin::shell
