/*
 * Cuts a URI down to a lower-case origin by string searches alone, and sorts navigations by that
 * origin and the scheme.
 */
#include "shell/origin.hpp"

#include <algorithm>
#include <cctype>

namespace ambrin::shell {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::string origin_of(std::string_view uri) {
  size_t colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string_view scheme = uri.substr(0, colon);
  if (!std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '-' || c == '.';
      })) {
    return {};
  }
  std::string_view rest = uri.substr(colon + 1);
  if (!rest.starts_with("//")) return {};
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // User information never belongs to an origin.
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  if (authority.empty()) return {};
  return lower(scheme) + "://" + lower(authority);
}

Navigation decide_navigation(std::string_view uri) {
  if (is_local_origin(uri)) return Navigation::Allow;
  std::string scheme = lower(uri.substr(0, uri.find(':')));
  // A web scheme alone is not enough: "http:page" has no authority, so its origin is empty and the
  // navigation is refused.
  if ((scheme == "http" || scheme == "https") && !origin_of(uri).empty()) {
    return Navigation::OpenExternally;
  }
  return Navigation::Refuse;
}

}  // namespace ambrin::shell
