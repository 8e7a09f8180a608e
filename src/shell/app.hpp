#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <future>
#include <string>
#include <type_traits>
#include <vector>

#include "context/app_context.hpp"
#include "platform/app_paths.hpp"
#include "shell/facility.hpp"
#include "shell/ipc.hpp"
#include "shell/window.hpp"

namespace ambrin::shell {

struct EventRouter {
  EmitAll all;
  std::function<void(const std::string& label, const std::string& event,
                     const nlohmann::json& payload)>
      to;
};

// The running application's handle, handed to facilities, the setup step and
// command bodies. It lives until the process ends.
class App {
 public:
  virtual ~App() = default;

  virtual const context::AppContext& context() const = 0;
  virtual const AppPaths& paths() const = 0;

  // --- any thread ---
  // Posts work to the main loop.
  virtual void dispatch(std::function<void()> work) = 0;
  virtual bool on_main_thread() const = 0;
  // Runs a detached task off the main thread.
  virtual void spawn(std::function<void()> task) = 0;
  // Events to the listeners of every window, or of the window `label`,
  // through the event router.
  virtual void emit_all(const std::string& event, const nlohmann::json& payload) = 0;
  virtual void emit_to(const std::string& label, const std::string& event,
                       const nlohmann::json& payload) = 0;
  // The page channel `id` of the window `label` (the one that passed it).
  virtual ChannelPtr channel(const std::string& label, std::uint32_t id) = 0;

  // --- before the event loop starts (facilities) ---
  virtual FacilityRegistry& facilities() = 0;
  virtual void set_permission_check(PermissionCheck check) = 0;
  // A script every page runs at document start, after the bridge's own.
  virtual void add_page_script(std::string script) = 0;
  // Where emit_all and emit_to deliver: the event facility, which knows the
  // pages' listeners. Until it is set, events reach nobody.
  virtual void set_event_router(EventRouter router) = 0;
  // Called on the main thread after a window is gone (its listeners can go too).
  virtual void on_window_destroyed(std::function<void(const std::string& label)> handler) = 0;

  // --- main thread ---
  virtual WindowPtr window(const std::string& label) = 0;
  virtual std::vector<WindowPtr> windows() = 0;
  // Builds a window from its settings; fails when the label is taken.
  virtual Result<WindowPtr> create_window(const context::WindowConfig& config) = 0;
  // "dark" when the desktop asks applications for a dark look, else "light".
  virtual std::string desktop_theme() const = 0;

  // --- any thread ---
  // The web engine's version, "major.minor.micro".
  virtual std::string web_engine_version() const = 0;

  // Runs `work` on the main thread and waits for its result (inline when
  // already there). Never call from the main thread's own waits.
  template <class F>
  auto run_on_main(F work) -> std::invoke_result_t<F> {
    using T = std::invoke_result_t<F>;
    if (on_main_thread()) return work();
    auto task = std::make_shared<std::packaged_task<T()>>(std::move(work));
    auto result = task->get_future();
    dispatch([task] { (*task)(); });
    return result.get();
  }
};

}  // namespace ambrin::shell
