#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace ambrin::shell {

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

struct Monitor {
  std::string name;
  PhysicalPosition position;  // full rectangle, physical pixels
  PhysicalSize size;
  PhysicalPosition work_position;  // work area, physical pixels
  PhysicalSize work_size;
  double scale_factor = 1;
};

struct Rgba {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
};

// One window with its web view. Every member must be called on the main
// thread (post from elsewhere with App::dispatch or App::run_on_main).
class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;
  // False once the window has been destroyed; every other member then does nothing.
  virtual bool alive() const = 0;

  // Geometry, in physical pixels.
  virtual std::optional<Monitor> current_monitor() const = 0;
  virtual std::optional<Monitor> primary_monitor() const = 0;
  virtual std::vector<Monitor> available_monitors() const = 0;
  virtual std::optional<Monitor> monitor_from_point(PhysicalPosition point) const = 0;
  virtual Result<PhysicalPosition> cursor_position() const = 0;
  virtual double scale_factor() const = 0;
  virtual PhysicalSize inner_size() const = 0;
  virtual PhysicalSize outer_size() const = 0;
  virtual PhysicalPosition inner_position() const = 0;
  virtual PhysicalPosition outer_position() const = 0;
  virtual Result<void> set_size(PhysicalSize size) = 0;
  virtual Result<void> center() = 0;

  // State.
  virtual std::string title() const = 0;
  virtual void set_title(const std::string& title) = 0;
  virtual bool is_focused() const = 0;
  virtual bool is_maximized() const = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_fullscreen() const = 0;
  virtual bool is_visible() const = 0;
  virtual bool is_decorated() const = 0;
  virtual bool is_resizable() const = 0;
  virtual bool is_maximizable() const = 0;
  virtual bool is_minimizable() const = 0;
  virtual bool is_closable() const = 0;
  virtual bool is_always_on_top() const = 0;

  // Actions.
  virtual void show() = 0;
  virtual void close() = 0;
  virtual void start_dragging() = 0;
  virtual void toggle_maximize() = 0;
  // Translucent background with a tint; an error where the screen cannot show it.
  virtual Result<void> set_translucent(Rgba tint) = 0;

  // Runs a script in the window's page.
  virtual void eval(const std::string& script) = 0;
  // Called on a close request, before the window closes; the close is never prevented.
  virtual void on_close_requested(std::function<void()> handler) = 0;
};

using WindowPtr = std::shared_ptr<Window>;

}  // namespace ambrin::shell
