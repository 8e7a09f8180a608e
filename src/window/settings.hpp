#pragma once

#include "context/app_context.hpp"
#include "shell/app.hpp"
#include "util/result.hpp"

namespace ambrin::window {

// The settings window's own build settings (not the context's declaration):
// 500 x 500 at the cursor's position, centred on that monitor, on top.
context::WindowConfig settings_window_config(shell::PhysicalPosition cursor, double scale);

// The `settings` window: the existing one untouched, else a new one under the cursor.
Result<shell::WindowPtr> open_settings_window(shell::App& app);

// The body of `open_settings`: opens the window and shows it. Runs on a task;
// the window work is done on the main thread.
Result<void> open_settings(shell::App& app);

}  // namespace ambrin::window
