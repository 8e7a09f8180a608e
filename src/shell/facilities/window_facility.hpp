#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/facility.hpp"
#include "shell/window.hpp"

namespace ambrin::shell {

// How the window facility reaches the windows; called on the main thread.
struct WindowAccess {
  std::function<WindowPtr(const std::string& label)> find;
  std::function<std::vector<WindowPtr>()> all;
  // "light" or "dark": the desktop's preference.
  std::function<std::string()> theme;
};

// "plugin:window|...": the reading operations, `set_title`, and the two the drag regions
// use, `start_dragging` and `internal_toggle_maximize`. Each acts on the window `label`
// names, else on the caller's own.
void add_window_facility(FacilityRegistry& registry, WindowAccess windows);

}  // namespace ambrin::shell
