#pragma once

#include <optional>

#include "shell/window.hpp"
#include "util/result.hpp"

namespace ambrin::window {

// The main window's size on a monitor: nothing while the monitor is at
// least 200 px taller than the window, else monitor height - 240 high and
// min(monitor width, (height / 4) * 6 + 100) wide, in unsigned 32-bit
// arithmetic. A monitor under 240 px high changes nothing.
std::optional<shell::PhysicalSize> fitted_main_size(shell::PhysicalSize monitor,
                                                    shell::PhysicalSize window);

// Fits the main window to its monitor once, at start, and centres it when it shrinks.
Result<void> resize_main_window(shell::Window& main);

}  // namespace ambrin::window
