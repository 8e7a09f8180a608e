#include "lib/run.hpp"
#include "window/settings.hpp"

namespace ambrin::lib {

// Each subsystem plugs its part in here.
Program program() {
  Program p;
  p.add_facilities = [](shell::App&) {};
  p.command_bodies = [](shell::App& app) {
    CommandBodies bodies;
    bodies.open_settings = [&app] { return window::open_settings(app); };
    return bodies;
  };
  return p;
}

}  // namespace ambrin::lib
