/*
 * Shrinks the main window on a monitor that leaves it too little room: the size rule is pure
 * arithmetic, and the caller applies its answer to the window.
 */
#include "window/sizing.hpp"

#include <algorithm>
#include <cstdint>

#include "platform/log.hpp"

namespace ambrin::window {

std::optional<shell::PhysicalSize> fitted_main_size(shell::PhysicalSize monitor,
                                                    shell::PhysicalSize window) {
  constexpr std::uint64_t margin = 200;
  constexpr std::uint32_t reduction = 240;
  // Widening to 64 bits keeps the sum from wrapping. A 900 px window needs 1100 px, so a 1080 px
  // monitor goes on to 840 by 1360.
  if (monitor.height >= std::uint64_t{window.height} + margin) return std::nullopt;
  // Below the reduction the subtraction would wrap around.
  if (monitor.height < reduction) return std::nullopt;
  std::uint32_t height = monitor.height - reduction;
  std::uint32_t width = std::min(monitor.width, (height / 4) * 6 + 100);
  return shell::PhysicalSize{width, height};
}

Result<void> resize_main_window(shell::Window& main) {
  static auto logger = log::get("ambrin_client_lib::window");
  auto monitor = main.current_monitor();
  // Without a known monitor the rule cannot apply: the window keeps its declared size.
  if (!monitor) return {};
  auto inner = main.inner_size();
  logger->info("screen_size: {} x {}", monitor->size.width, monitor->size.height);
  logger->info("window_size: {} x {}", inner.width, inner.height);
  auto fitted = fitted_main_size(monitor->size, inner);
  if (!fitted) return {};
  // Centring comes last so that it works from the new size; a failed resize returns its error and
  // skips it.
  if (auto resized = main.set_size(*fitted); !resized) return resized;
  return main.center();
}

}  // namespace ambrin::window
