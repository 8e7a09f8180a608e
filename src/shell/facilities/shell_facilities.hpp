#pragma once

#include "shell/app.hpp"
#include "shell/store/store_registry.hpp"

namespace ambrin::shell {

// Adds the desktop shell's facilities to `app`, with the permission check and the pages'
// link scripts: the core ones (events, windows, the application, resources) and then, in
// their order, the HTTP client, process control, shell, link opener, store and log. The
// updater comes with its own facility.
void add_shell_facilities(App& app);

// The stores of the running program, shared by the pages and the native side:
//   auto servers = shell::stores(app).open("servers.json");
//   if (servers) for (const auto& [id, record] : (*servers)->entries()) ...
// Code that only reads or writes stores is best given a StoreRegistry&, which tests build
// on a temporary folder.
StoreRegistry& stores(App& app);

}  // namespace ambrin::shell
