#include "platform/uri_launcher.hpp"

#include <gio/gio.h>

#include "platform/self_environment.hpp"

namespace ambrin {

Result<void> open_with_default_program(const std::string& uri) {
  // A program started for the address gets the environment without the program's own settings.
  GAppLaunchContext* context = g_app_launch_context_new();
  for (const auto& name : platform::set_for_self_names()) {
    g_app_launch_context_unsetenv(context, name.c_str());
  }
  GError* error = nullptr;
  const bool opened = g_app_info_launch_default_for_uri(uri.c_str(), context, &error);
  g_object_unref(context);
  if (opened) return {};
  std::string message = error ? error->message : "unknown error";
  g_clear_error(&error);
  return err("Failed to open " + uri + ": " + message);
}

}  // namespace ambrin
