#pragma once

#include <string_view>

#include "platform/uri_launcher.hpp"
#include "shell/facility.hpp"

namespace ambrin::shell {

// What the shell's `open` accepts: an address beginning with "http://", "https://",
// "mailto:" or "tel:" and something after it.
bool shell_open_allows(std::string_view address);

// "plugin:shell|open" and "plugin:opener|open_url" / "reveal_item_in_dir": opening clicked
// links with the user's default programs, each within its scope.
void add_opener_facilities(FacilityRegistry& registry, UriLauncher launch);

}  // namespace ambrin::shell
