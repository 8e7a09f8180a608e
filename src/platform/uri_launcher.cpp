#include "platform/uri_launcher.hpp"

#include <gio/gio.h>

namespace ambrin {

Result<void> open_with_default_program(const std::string& uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return {};
  std::string message = error ? error->message : "unknown error";
  g_clear_error(&error);
  return err("Failed to open " + uri + ": " + message);
}

}  // namespace ambrin
