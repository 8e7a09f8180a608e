/*
 * Derives the look from two GTK settings, the dark preference and the theme's name; without
 * default settings, as when no display is open, it answers "light".
 */
#include "shell/gtk/desktop_theme.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>

namespace ambrin::shell::gtk {

std::string desktop_theme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return "light";
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name,
               nullptr);
  std::string theme = name ? name : "";
  // g_object_get returned a newly allocated copy, which the caller must free.
  g_free(name);
  std::transform(theme.begin(), theme.end(), theme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Either sign is enough: "Adwaita-dark" counts even without the preference.
  bool dark = prefer_dark || theme.ends_with("-dark") || theme.ends_with(":dark");
  return dark ? "dark" : "light";
}

}  // namespace ambrin::shell::gtk
