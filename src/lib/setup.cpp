#include "lib/setup.hpp"

#include "lib/run.hpp"
#include "platform/log.hpp"
#include "window/sizing.hpp"

namespace ambrin::lib {

Result<void> setup(shell::App& app, const SetupSteps& steps) {
  if (steps.open_stores) {
    if (auto opened = steps.open_stores(app); !opened) return opened;
  }
  if (steps.init_catalogue) {
    if (auto started = steps.init_catalogue(app); !started) fail_startup(started.error());
  }
  if (steps.start_gateway) {
    app.spawn([&app, start = steps.start_gateway] { start(app); });
  }
  if (steps.start_monitor) steps.start_monitor(app);

  auto main = app.window("main");
  if (!main) fail_startup("setup: the window `main` does not exist");
  if (auto resized = window::resize_main_window(*main); !resized) return resized;

  // The stand-in for the blur: a tinted translucent background, where a
  // compositor can show it. Without one the window stays opaque, which Linux allows.
  if (auto tinted = main->set_translucent(kMainTint); !tinted) {
    log::get("ambrin_client_lib::window")
        ->warn("Translucent background unavailable: {}", tinted.error());
  }

  if (steps.destroy_gateway) {
    main->on_close_requested([&app, destroy = steps.destroy_gateway] { destroy(app); });
  }
  return {};
}

}  // namespace ambrin::lib
