#pragma once

#include <functional>

#include "shell/app.hpp"
#include "util/result.hpp"

namespace ambrin::lib {

// The work of the other subsystems that the setup step starts, in its order.
// A step left empty is skipped.
struct SetupSteps {
  // Opens the stores mcp.json and servers.json.
  std::function<Result<void>(shell::App&)> open_stores;
  // Prepares the catalogue cache and starts its refresh; an error stops start-up.
  std::function<Result<void>(shell::App&)> init_catalogue;
  // The gateway start task, run detached on the task runtime.
  std::function<void(shell::App&)> start_gateway;
  // Starts the gateway monitor task.
  std::function<void(shell::App&)> start_monitor;
  // Run on the main thread when the main window is asked to close, before it closes.
  std::function<void(shell::App&)> destroy_gateway;
};

// The blur tint of the main window.
inline constexpr shell::Rgba kMainTint{18, 18, 18, 125};

// The program's own start, on the main thread once the `main` window exists.
// An error is the hook's text; other failures stop start-up themselves.
Result<void> setup(shell::App& app, const SetupSteps& steps);

}  // namespace ambrin::lib
