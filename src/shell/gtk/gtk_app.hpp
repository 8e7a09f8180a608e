#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shell/app.hpp"
#include "shell/bridge.hpp"
#include "shell/task_runtime.hpp"

namespace ambrin::shell::gtk {

class GtkWebWindow;

struct GtkAppOptions {
  // Let WebKitWebDriver drive the main window (end-to-end tests).
  bool automation = false;
};

// The desktop shell on GTK 3 and WebKitGTK 4.1. Construct after gtk_init on
// the thread that will run the main loop.
class GtkApp : public App {
 public:
  GtkApp(context::AppContext context, AppPaths paths, GtkAppOptions options);
  ~GtkApp() override;

  void set_dispatcher(CommandDispatcher dispatcher) {
    bridge_.set_dispatcher(std::move(dispatcher));
  }

  // Connects to the display; false when there is none. Before the first GtkApp.
  static bool open_display();

  // Creates every declared window whose `create` is true.
  Result<void> create_declared_windows();
  // Runs the main loop until the last window has closed.
  void run_loop();
  // Closes every window as the user would, the main window first, then ends
  // the main loop even if a window stays.
  void close_all_and_quit();

  const context::AppContext& context() const override { return context_; }
  const AppPaths& paths() const override { return paths_; }
  void dispatch(std::function<void()> work) override;
  bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }
  void spawn(std::function<void()> task) override { tasks_.spawn(std::move(task)); }
  void emit_all(const std::string& event, const nlohmann::json& payload) override;
  void emit_to(const std::string& label, const std::string& event,
               const nlohmann::json& payload) override;
  ChannelPtr channel(const std::string& label, std::uint32_t id) override;
  FacilityRegistry& facilities() override { return facilities_; }
  void set_permission_check(PermissionCheck check) override;
  void add_page_script(std::string script) override;
  void set_event_router(EventRouter router) override { events_ = std::move(router); }
  void on_window_destroyed(std::function<void(const std::string&)> handler) override {
    destroyed_handlers_.push_back(std::move(handler));
  }
  WindowPtr window(const std::string& label) override;
  std::vector<WindowPtr> windows() override;
  Result<WindowPtr> create_window(const context::WindowConfig& config) override;
  std::string desktop_theme() const override;
  std::string web_engine_version() const override;

  // For the windows.
  const Bridge& bridge() const { return bridge_; }
  // Every script of the window `label`'s pages, the bridge's first.
  std::vector<std::string> page_scripts(const std::string& label) const;
  PageSink sink_for(const std::string& label);
  void forget_window(const std::string& label);
  WebKitWebView* main_view() const;

 private:
  static void on_uri_scheme(WebKitURISchemeRequest* request, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self);

  context::AppContext context_;
  AppPaths paths_;
  GtkAppOptions options_;
  std::thread::id main_thread_;
  FacilityRegistry facilities_;
  Bridge bridge_;
  std::vector<std::string> page_scripts_;
  EventRouter events_;
  std::vector<std::function<void(const std::string&)>> destroyed_handlers_;
  WebKitWebContext* web_context_ = nullptr;
  std::map<std::string, std::shared_ptr<GtkWebWindow>> windows_;
  // Last: its destructor waits for running tasks, which may still use the members above.
  TaskRuntime tasks_;
};

}  // namespace ambrin::shell::gtk
