/*
 * Stands in for the application in tests, keeping everything in memory on the calling thread.
 * Dispatched work runs inside the call, while spawned tasks queue until the test drains them.
 * Events, page scripts and created window configurations pile up in public vectors for the test to
 * inspect. Windows live in one map by label, filled by the test directly or through the creation
 * call.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/app.hpp"
#include "support/fake_window.hpp"

namespace ambrin::testing {

// An application handle for tests: one thread, so dispatched work runs at
// once; spawned tasks wait in `tasks` until the test runs them.
class FakeApp : public shell::App {
 public:
  FakeApp() : context_(context::build_context()) {}

  std::vector<std::function<void()>> tasks;
  std::vector<std::pair<std::string, nlohmann::json>> events;  // (event, payload)
  std::vector<context::WindowConfig> created;
  std::vector<std::string> page_scripts;

  void set_paths(AppPaths paths) { paths_ = std::move(paths); }
  // Puts the window in the map without recording it in `created`. A label already present is
  // replaced, though holders of the old pointer keep that window.
  std::shared_ptr<FakeWindow> add_window(const std::string& label) {
    auto window = std::make_shared<FakeWindow>(label);
    windows_[label] = window;
    return window;
  }
  void run_tasks() {
    // The queue is emptied before anything runs, so a task may spawn another without disturbing
    // this loop. With two tasks waiting, the first of which spawns a third, this call runs two and
    // leaves one.
    auto pending = std::move(tasks);
    tasks.clear();
    for (auto& task : pending) task();
  }

  const context::AppContext& context() const override { return context_; }
  const AppPaths& paths() const override { return paths_; }
  void dispatch(std::function<void()> work) override { work(); }
  bool on_main_thread() const override { return true; }
  void spawn(std::function<void()> task) override { tasks.push_back(std::move(task)); }
  void emit_all(const std::string& event, const nlohmann::json& payload) override {
    events.emplace_back(event, payload);
  }
  // The target label is dropped: a test sees the same record as for a broadcast.
  void emit_to(const std::string&, const std::string& event,
               const nlohmann::json& payload) override {
    events.emplace_back(event, payload);
  }
  shell::ChannelPtr channel(const std::string&, std::uint32_t) override { return nullptr; }
  shell::FacilityRegistry& facilities() override { return facilities_; }
  // The check is only stored; a test that wants its verdict calls `permission` itself.
  void set_permission_check(shell::PermissionCheck check) override {
    permission = std::move(check);
  }
  void add_page_script(std::string script) override { page_scripts.push_back(std::move(script)); }
  void set_event_router(shell::EventRouter router) override { event_router = std::move(router); }
  void on_window_destroyed(std::function<void(const std::string&)> handler) override {
    destroyed_handlers.push_back(std::move(handler));
  }
  std::vector<std::function<void(const std::string&)>> destroyed_handlers;
  shell::WindowPtr window(const std::string& label) override {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second;
  }
  // The map is ordered, so windows come back sorted by label, not by creation.
  std::vector<shell::WindowPtr> windows() override {
    std::vector<shell::WindowPtr> all;
    for (auto& [label, w] : windows_) all.push_back(w);
    return all;
  }
  Result<shell::WindowPtr> create_window(const context::WindowConfig& config) override {
    // A taken label is refused before anything is recorded, so `created` lists successful
    // creations only.
    if (windows_.contains(config.label)) return err("label taken: " + config.label);
    created.push_back(config);
    return shell::WindowPtr(add_window(config.label));
  }
  std::string desktop_theme() const override { return "light"; }
  std::string web_engine_version() const override { return "2.50.6"; }

  shell::PermissionCheck permission;
  shell::EventRouter event_router;

 private:
  context::AppContext context_;
  AppPaths paths_;
  shell::FacilityRegistry facilities_;
  std::map<std::string, std::shared_ptr<FakeWindow>> windows_;
};

}  // namespace ambrin::testing
