#include "lib/run.hpp"
#include "manifest/api.hpp"
#include "manifest/servers.hpp"
#include "monitor/monitor.hpp"
#include "shell/facilities/shell_facilities.hpp"
#include "window/settings.hpp"

namespace ambrin::lib {

// Each subsystem plugs its part in here.
Program program() {
  Program p;
  p.add_facilities = [](shell::App& app) { shell::add_shell_facilities(app); };
  p.setup.open_stores = [](shell::App& app) -> Result<void> {
    for (auto name : {"mcp.json", "servers.json"}) {
      if (auto store = shell::stores(app).open(name); !store) return Error{store.error()};
    }
    return {};
  };
  p.setup.init_catalogue = [](shell::App& app) {
    return manifest::init_catalogue(
        app.paths(), manifest::built_in_catalogue_settings(),
        [&app](std::function<void()> task) { app.spawn(std::move(task)); }, system_timing());
  };
  p.setup.start_monitor = [](shell::App& app) {
    monitor::start_monitor([&app](const std::string& event,
                                  const nlohmann::json& payload) { app.emit_all(event, payload); },
                           [&app](std::function<void()> task) { app.spawn(std::move(task)); },
                           system_timing());
  };
  // Changes of the last moments before the end, not yet saved by the stores themselves.
  p.at_exit = [](shell::App& app) { shell::stores(app).flush(); };
  p.command_bodies = [](shell::App& app) {
    CommandBodies bodies;
    bodies.read_servers = [&app] { return manifest::read_servers(app.paths()); };
    bodies.open_settings = [&app] { return window::open_settings(app); };
    return bodies;
  };
  return p;
}

}  // namespace ambrin::lib
