/*
 * Reads the desktop's GTK font setting and cuts it down to a single family name, giving an empty
 * optional wherever a step yields nothing.
 */
#include "shell/gtk/interface_font.hpp"

#include <gtk/gtk.h>
#include <pango/pango.h>

#include <algorithm>
#include <memory>

namespace ambrin::shell::gtk {

std::optional<std::string> font_family(const std::string& font_name) {
  std::unique_ptr<PangoFontDescription, decltype(&pango_font_description_free)> description(
      pango_font_description_from_string(font_name.c_str()), &pango_font_description_free);
  const char* families =
      description ? pango_font_description_get_family(description.get()) : nullptr;
  if (!families) return std::nullopt;
  // The engine takes one family, so the first of a list.
  std::string family(families);
  // Without a comma, find gives npos and min keeps the whole text; the list "Inter,Sans" is cut to
  // "Inter".
  family.resize(std::min(family.find(','), family.size()));
  if (family.empty()) return std::nullopt;
  return family;
}

std::optional<std::string> interface_font_family() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return std::nullopt;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-font-name", &name, nullptr);
  // g_object_get hands over a copy of the string, which has to be released with g_free.
  std::unique_ptr<gchar, decltype(&g_free)> owned(name, &g_free);
  return owned ? font_family(owned.get()) : std::nullopt;
}

}  // namespace ambrin::shell::gtk
