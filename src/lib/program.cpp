#include "lib/run.hpp"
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
  // Changes of the last moments before the end, not yet saved by the stores themselves.
  p.at_exit = [](shell::App& app) { shell::stores(app).flush(); };
  p.command_bodies = [](shell::App& app) {
    CommandBodies bodies;
    bodies.open_settings = [&app] { return window::open_settings(app); };
    return bodies;
  };
  return p;
}

}  // namespace ambrin::lib
