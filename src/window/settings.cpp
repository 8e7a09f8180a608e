/*
 * Opens the settings window or reuses the one that exists. open_settings takes the work to the
 * main thread, open_settings_window finds or creates the window, and settings_window_config
 * supplies the values for a new one.
 */
#include "window/settings.hpp"

namespace ambrin::window {

context::WindowConfig settings_window_config(shell::PhysicalPosition cursor, double scale) {
  context::WindowConfig w;
  w.label = "settings";
  w.url = "/settings/general";
  w.title = "Settings";
  w.width = 500;
  w.height = 500;
  // Given as a logical position; with `center` it only chooses the monitor.
  w.x = cursor.x / scale;
  // A cursor at 300 with scale 1.5 gives 200; scale must not be zero.
  w.y = cursor.y / scale;
  w.resizable = true;
  w.minimizable = false;
  w.maximizable = false;
  w.always_on_top = true;
  w.always_on_bottom = false;
  w.center = true;
  return w;
}

Result<shell::WindowPtr> open_settings_window(shell::App& app) {
  auto main = app.window("main");
  if (!main) return err("window not found: main");
  auto cursor = main->cursor_position();
  if (!cursor) return cursor.error_value();
  if (auto existing = app.window("settings")) return existing;
  auto monitor = main->monitor_from_point(*cursor);
  // When no monitor is found at the cursor, the main window's scale stands in.
  double scale = monitor ? monitor->scale_factor : main->scale_factor();
  return app.create_window(settings_window_config(*cursor, scale));
}

Result<void> open_settings(shell::App& app) {
  return app.run_on_main([&app]() -> Result<void> {
    // An existing window is shown too, not just a new one.
    auto window = open_settings_window(app);
    if (!window) return window.error_value();
    (*window)->show();
    return {};
  });
}

}  // namespace ambrin::window
