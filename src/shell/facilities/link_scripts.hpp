#pragma once

#include <string_view>

namespace ambrin::embedded {

// Page scripts embedded at build time (src/shell/scripts): the shell's and the link
// opener's handling of link clicks.
std::string_view shell_links_script();
std::string_view opener_links_script();

}  // namespace ambrin::embedded
