/*
 * Supplies a window without a screen, plus a helper that builds monitors for it. The test sets the
 * geometry and the errors to inject, runs the code under test, then reads the recorded actions and
 * scripts in call order. One optional monitor answers every monitor query, so leaving it empty
 * plays a machine where none is known. Apart from the size and the title, calls change no state
 * that the window reports back.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/window.hpp"

namespace ambrin::testing {

// A monitor of the given physical size, scale and position.
inline shell::Monitor make_monitor(std::uint32_t width, std::uint32_t height, double scale = 1,
                                   shell::PhysicalPosition position = {}) {
  shell::Monitor m;
  // The work area equals the whole monitor, as if no panel took space; a test that needs a
  // difference changes the fields afterwards.
  m.position = m.work_position = position;
  m.size = m.work_size = {width, height};
  m.scale_factor = scale;
  return m;
}

// A window that records what is done to it; geometry is set by the test.
class FakeWindow : public shell::Window {
 public:
  explicit FakeWindow(std::string label = "main") : label_(std::move(label)) {}

  std::optional<shell::Monitor> monitor;
  // On a 1920x1080 monitor this default is resized by the main window's sizing rule, since 900 +
  // 200 exceeds 1080; the result is 1360x840.
  shell::PhysicalSize size{1200, 900};
  shell::PhysicalPosition cursor{};
  std::vector<std::string> actions;  // "set_size 1360x840", "center", ...
  std::vector<std::string> scripts;
  std::optional<std::string> set_size_error;
  std::optional<std::string> translucent_error;

  const std::string& label() const override { return label_; }
  bool alive() const override { return true; }
  std::optional<shell::Monitor> current_monitor() const override { return monitor; }
  std::optional<shell::Monitor> primary_monitor() const override { return monitor; }
  std::vector<shell::Monitor> available_monitors() const override {
    return monitor ? std::vector<shell::Monitor>{*monitor} : std::vector<shell::Monitor>{};
  }
  std::optional<shell::Monitor> monitor_from_point(shell::PhysicalPosition) const override {
    return monitor;
  }
  Result<shell::PhysicalPosition> cursor_position() const override { return cursor; }
  // Without a monitor the scale falls back to 1, so physical and logical sizes agree.
  double scale_factor() const override { return monitor ? monitor->scale_factor : 1; }
  shell::PhysicalSize inner_size() const override { return size; }
  // Same as the inner size: the fake has no frame, even though it reports itself as decorated.
  shell::PhysicalSize outer_size() const override { return size; }
  shell::PhysicalPosition inner_position() const override { return {}; }
  shell::PhysicalPosition outer_position() const override { return {}; }
  Result<void> set_size(shell::PhysicalSize s) override {
    // An injected error returns before the action is recorded and leaves the size as it was.
    if (set_size_error) return err(*set_size_error);
    actions.push_back("set_size " + std::to_string(s.width) + "x" + std::to_string(s.height));
    size = s;
    return {};
  }
  // Only the call is recorded; both positions stay at the origin.
  Result<void> center() override {
    actions.push_back("center");
    return {};
  }
  std::string title() const override { return title_; }
  void set_title(const std::string& t) override { title_ = t; }
  bool is_focused() const override { return false; }
  bool is_maximized() const override { return false; }
  bool is_minimized() const override { return false; }
  bool is_fullscreen() const override { return false; }
  bool is_visible() const override { return true; }
  bool is_decorated() const override { return true; }
  bool is_resizable() const override { return true; }
  bool is_maximizable() const override { return true; }
  bool is_minimizable() const override { return true; }
  bool is_closable() const override { return true; }
  bool is_always_on_top() const override { return false; }
  void show() override { actions.push_back("show"); }
  // Does not run `close_handlers`, and the window still reports itself alive; a test plays a close
  // request by calling the handlers.
  void close() override { actions.push_back("close"); }
  void start_dragging() override { actions.push_back("start_dragging"); }
  void toggle_maximize() override { actions.push_back("toggle_maximize"); }
  Result<void> set_translucent(shell::Rgba) override {
    // Recorded before the error check, unlike a resize, so a failed attempt shows up in `actions`
    // too.
    actions.push_back("set_translucent");
    if (translucent_error) return err(*translucent_error);
    return {};
  }
  void eval(const std::string& script) override { scripts.push_back(script); }
  void on_close_requested(std::function<void()> handler) override {
    close_handlers.push_back(std::move(handler));
  }
  std::vector<std::function<void()>> close_handlers;

 private:
  std::string label_;
  std::string title_;
};

}  // namespace ambrin::testing
