#include <memory>
#include <optional>

#include "integration/api.hpp"
#include "lib/run.hpp"
#include "manifest/api.hpp"
#include "manifest/servers.hpp"
#include "mcp/api.hpp"
#include "mcp/context.hpp"
#include "mcp/gateway_config.hpp"
#include "mcp/gateway_install.hpp"
#include "mcp/gateway_paths.hpp"
#include "mcp/gateway_start.hpp"
#include "monitor/monitor.hpp"
#include "shell/facilities/shell_facilities.hpp"
#include "sidecar/nodejs/node_sidecar.hpp"
#include "window/settings.hpp"

namespace ambrin::lib {
namespace {

// What the program keeps while it runs, made by the first hook once the application exists.
struct Running {
  // The facilities' resources, event listeners and stores.
  std::unique_ptr<shell::ShellFacilities> shell;
  // One per program: its gateway starts take turns with the close of the main window.
  std::optional<mcp::McpContext> mcp;
};

// Writes the gateway document from the stores `servers.json` and `mcp.json`, as open now.
// A gateway that a client starts reads it too, maybe after later installs: its runtime paths
// name the installed program through its stable link.
mcp::WriteGatewayConfig config_writer(shell::App& app, const shell::StoreRegistry& stores) {
  return [&app, &stores] {
    return mcp::write_gateway_config(app.paths().stable(), stores.entries_of("servers.json"),
                                     stores.entries_of("mcp.json"));
  };
}

integration::GatewayLaunch gateway_launch(shell::App& app, mcp::McpContext context) {
  const AppPaths& paths = app.paths();
  return integration::GatewayLaunch{
      [&paths] { return mcp::gateway_config_path(paths); },
      // Waits for a gateway start that is installing the package right now.
      [context] {
        std::lock_guard lock(context.starts->install);
        return mcp::install_gateway(context);
      },
      // The client keeps this path: it must outlive the tree this program runs from.
      [&paths] { return sidecar::NodeSidecar().runtime_dir(paths.stable()); }};
}

}  // namespace

// Each subsystem plugs its part in here.
Program program() {
  Program p;
  auto running = std::make_shared<Running>();
  p.add_facilities = [running](shell::App& app) {
    running->shell = shell::add_shell_facilities(app);
    running->mcp = mcp::host_mcp_context(app.paths());
  };
  p.setup.open_stores = [running](shell::App&) -> Result<void> {
    for (auto name : {"mcp.json", "servers.json"}) {
      if (auto store = running->shell->stores.open(name); !store) return store.error_value();
    }
    return {};
  };
  p.setup.init_catalogue = [](shell::App& app) {
    return manifest::init_catalogue(
        app.paths(), manifest::built_in_catalogue_settings(),
        [&app](std::function<void()> task) { app.spawn(std::move(task)); }, system_timing());
  };
  p.setup.start_gateway = [running](shell::App& app) {
    // A release may deliver another Node.js than the one a client's entry names.
    app.spawn([&app, launch = gateway_launch(app, *running->mcp)] {
      integration::refresh_client_entries(app.paths(), launch);
    });
    mcp::start_gateway(*running->mcp, config_writer(app, running->shell->stores));
  };
  p.setup.start_monitor = [](shell::App& app) {
    monitor::start_monitor([&app](const std::string& event,
                                  const nlohmann::json& payload) { app.emit_all(event, payload); },
                           [&app](std::function<void()> task) { app.spawn(std::move(task)); },
                           system_timing());
  };
  p.setup.destroy_gateway = [running](shell::App&) { mcp::close_gateway(*running->mcp); };
  // Changes of the last moments before the end, not yet saved by the stores themselves.
  p.at_exit = [running](shell::App&) { running->shell->stores.flush(); };
  p.command_bodies = [running](shell::App& app) {
    // The program's environment is read once; every command reads its files afresh.
    const auto& context = *running->mcp;
    const auto& stores = running->shell->stores;
    CommandBodies bodies;
    bodies.read_servers = [&app] { return manifest::read_servers(app.paths()); };
    bodies.install = [context](const McpServerMeta& metadata, shell::ChannelPtr channel) {
      return mcp::install(context, metadata, channel);
    };
    bodies.uninstall = [context](std::string id) { return mcp::uninstall(context, id); };
    bodies.reload = [context, writer = config_writer(app, stores)] {
      return mcp::reload(context, writer);
    };
    bodies.stop = [context] { mcp::stop(context); };
    bodies.connects = [&app]() -> Result<shell::CommandAnswer> {
      return integration::connects(app.paths());
    };
    bodies.change_connect = [&app, launch = gateway_launch(app, context)](std::string client_id,
                                                                          bool enabled) {
      return integration::change_connect(app.paths(), launch, client_id, enabled);
    };
    bodies.open_settings = [&app] { return window::open_settings(app); };
    return bodies;
  };
  return p;
}

}  // namespace ambrin::lib
