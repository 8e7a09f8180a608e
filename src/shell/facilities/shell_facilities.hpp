#pragma once

#include <memory>

#include "shell/app.hpp"
#include "shell/facilities/event_hub.hpp"
#include "shell/resource_table.hpp"
#include "shell/store/store_registry.hpp"

namespace ambrin::shell {

// What the facilities keep for the program's whole life. `stores` are shared by the pages
// and the native side:
//   auto servers = facilities->stores.open("servers.json");
//   if (servers) for (const auto& [id, record] : (*servers)->entries()) ...
// Code that only reads or writes stores is best given a StoreRegistry&, which tests build
// on a temporary folder.
struct ShellFacilities {
  explicit ShellFacilities(App& app);

  ResourceTable resources;
  EventHub events;
  StoreRegistry stores;
};

// Adds the desktop shell's facilities to `app`, with the permission check and the pages'
// link scripts: the core ones (events, windows, the application, resources) and then, in
// their order, the HTTP client, process control, shell, link opener, store and log. The
// updater comes with its own facility. The facilities use the answered state: its owner
// keeps it as long as `app` may call them, and tasks may still use the stores.
std::unique_ptr<ShellFacilities> add_shell_facilities(App& app);

}  // namespace ambrin::shell
