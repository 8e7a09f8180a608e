#pragma once

#include <string>

namespace ambrin::shell::gtk {

// "dark" when the desktop asks applications for a dark look, else "light". Main thread only.
std::string desktop_theme();

}  // namespace ambrin::shell::gtk
