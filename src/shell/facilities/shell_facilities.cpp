/*
 * Wires the facilities into the application at start-up. One heap-allocated state object holds the
 * resources, events and stores, and the callbacks registered here refer to it by reference, as
 * they do to `app`. Events raised by the application or by a store change both end in the same
 * event hub. Restart and update share one record of the program to start next, so an installed
 * update changes what a later restart runs.
 */
#include "shell/facilities/shell_facilities.hpp"

#include <memory>
#include <mutex>

#include "platform/log.hpp"
#include "platform/restart.hpp"
#include "platform/uri_launcher.hpp"
#include "shell/facilities/facilities.hpp"
#include "shell/facilities/permissions.hpp"
#include "shell/store/store_facility.hpp"
#include "shell/updater.hpp"

namespace ambrin::shell {

// Members are built in the order the struct declares them, so `resources` and `events` exist
// before `stores`, which uses both, and are destroyed after it. The store callback holds `this`,
// so the object must stay at its address.
ShellFacilities::ShellFacilities(App& app)
    : events([&app](const std::string& label, std::uint32_t id) { return app.channel(label, id); }),
      stores(app.paths().app_config_dir(), resources, std::make_shared<ThreadTimer>(),
             [this](const std::string& event, const nlohmann::json& payload) {
               events.emit(event, payload);
             }) {}

namespace {

// The program a restart starts: the one this process was started from, until an update
// installs another.
class NextProgram {
 public:
  explicit NextProgram(ProgramStart start) : start_(std::move(start)) {}
  // Answers a copy made under the lock, so a caller never reads a start that set_executable is
  // changing on another thread.
  ProgramStart get() const {
    std::lock_guard lock(mutex_);
    return start_;
  }
  // Replaces only the executable; the rest of the original start is kept for the restarted
  // program.
  void set_executable(const std::filesystem::path& executable) {
    std::lock_guard lock(mutex_);
    start_.executable = executable;
  }

 private:
  mutable std::mutex mutex_;
  ProgramStart start_;
};

}  // namespace

std::unique_ptr<ShellFacilities> add_shell_facilities(App& app) {
  auto logger = log::get("ambrin_client_lib::shell");
  // Opened first so that later messages can reach the file. A failure is only warned about, and
  // the program starts without it.
  if (auto opened = open_program_log(app.paths(), app.context().product_name); !opened) {
    logger->warn("No log file: {}", opened.error());
  }
  auto owned = std::make_unique<ShellFacilities>(app);
  // The callbacks below capture this reference. It stays valid when `owned` is returned, since
  // that moves the pointer and not the object.
  auto& state = *owned;
  auto& registry = app.facilities();
  app.set_permission_check(check_permission);
  app.on_window_destroyed(
      [&state](const std::string& label) { state.events.forget_window(label); });
  app.set_event_router(
      {[&state](const std::string& event, const nlohmann::json& payload) {
         state.events.emit(event, payload);
       },
       [&state](const std::string& label, const std::string& event, const nlohmann::json& payload) {
         state.events.emit_to(label, event, payload);
       }});

  add_event_facility(registry, state.events);
  add_window_facility(registry,
                      {[&app](const std::string& label) { return app.window(label); },
                       [&app] { return app.windows(); }, [&app] { return app.desktop_theme(); }});
  const auto& context = app.context();
  add_app_facility(registry, {context.product_name, context.version.text(), context.identifier,
                              app.web_engine_version()});

  add_http_facility(registry, state.resources,
                    [&app](std::function<void()> work) { app.spawn(std::move(work)); });
  // Without knowing how this process was started, neither restarting nor updating can work, so
  // both facilities are left unregistered and the rest is still added.
  if (auto start = current_program_start()) {
    auto next = std::make_shared<NextProgram>(*start);
    // Flushing the stores before the restart keeps changes that are not yet on disk from being
    // lost with this process.
    add_process_facility(
        registry, [next] { return next->get(); }, [&state] { state.stores.flush(); });
    add_updater_facility(
        registry, program_updater_options(context, start->executable),
        [&app](const std::string& label, std::uint32_t id) { return app.channel(label, id); },
        [&app](std::function<void()> task) { app.spawn(std::move(task)); },
        [next](const std::filesystem::path& executable) { next->set_executable(executable); });
  } else {
    logger->warn("Restarting and updating will not be possible: {}", start.error());
  }
  add_opener_facilities(registry, open_with_default_program);
  app.add_page_script(std::string(embedded::shell_links_script()));
  app.add_page_script(std::string(embedded::opener_links_script()));
  add_store_facility(registry, state.stores, state.resources);
  add_log_facility(registry);
  return owned;
}

}  // namespace ambrin::shell
