#pragma once

#include <optional>
#include <string>

namespace ambrin::shell::gtk {

// The family of a font name in Pango's form ("Cantarell 11", "Noto Sans Bold 10"), if it
// names one; the first, if it names a list.
std::optional<std::string> font_family(const std::string& font_name);

// The family of the desktop's interface font, as GTK applications show their text in.
// Needs GTK initialised.
std::optional<std::string> interface_font_family();

}  // namespace ambrin::shell::gtk
