/*
 * Tests the rule that fits the main window to its monitor, first as a plain calculation over
 * sizes, then through resize_main_window on a fake window that records its calls.
 */
#include "window/sizing.hpp"

#include <gtest/gtest.h>

#include "support/fake_window.hpp"
#include "support/log_capture.hpp"

namespace ambrin::window {
namespace {

using shell::PhysicalSize;

// A new size is due when the monitor is less than 200 taller than the window. The height becomes
// the monitor's less 240, and the expected widths fit height / 4 * 6 + 100 in whole numbers,
// capped at the monitor's width. For 1680 x 1050: 1050 - 900 = 150, so the height is 810, 810 / 4
// = 202, and 202 * 6 + 100 = 1312. A monitor lower than 240 gets no size.
TEST(FittedMainSize, FollowsTheHeightRule) {
  struct Case {
    PhysicalSize monitor, window;
    std::optional<PhysicalSize> fitted;
  } cases[] = {
      {{1920, 1080}, {1200, 900}, PhysicalSize{1360, 840}},
      {{1920, 1080}, {1500, 1125}, PhysicalSize{1360, 840}},  // 125 % scaling
      {{2560, 1440}, {1200, 900}, std::nullopt},
      {{1366, 768}, {1200, 900}, PhysicalSize{892, 528}},
      {{1680, 1050}, {1200, 900}, PhysicalSize{1312, 810}},
      {{1920, 1100}, {1200, 900}, std::nullopt},             // exactly 200 taller
      {{1920, 1099}, {1200, 900}, PhysicalSize{1384, 859}},  // one pixel less
      {{1080, 1920}, {1200, 900}, std::nullopt},             // portrait
      {{1000, 1080}, {1200, 900}, PhysicalSize{1000, 840}},  // width capped by the monitor
      {{800, 240}, {1200, 900}, PhysicalSize{100, 0}},
      {{800, 239}, {1200, 900}, std::nullopt},  // would wrap around
      {{800, 0}, {1200, 900}, std::nullopt},
      {{4000, 4294967295u}, {1, 4294967295u}, PhysicalSize{4000, 4294967055u}},
  };
  for (const auto& c : cases) {
    auto fitted = fitted_main_size(c.monitor, c.window);
    ASSERT_EQ(fitted.has_value(), c.fitted.has_value())
        << c.monitor.width << "x" << c.monitor.height;
    if (fitted) {
      EXPECT_EQ(*fitted, *c.fitted) << c.monitor.width << "x" << c.monitor.height;
    }
  }
}

TEST(ResizeMainWindow, LogsBothSizesThenShrinksAndCentres) {
  testing::LogCapture capture;
  testing::FakeWindow main;
  main.monitor = testing::make_monitor(1920, 1080);
  ASSERT_TRUE(resize_main_window(main));
  // The size is set before centring, so the window is centred at its final size.
  EXPECT_EQ(main.actions, (std::vector<std::string>{"set_size 1360x840", "center"}));
  auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "ambrin_client_lib::window|info|screen_size: 1920 x 1080");
  EXPECT_EQ(lines[1], "ambrin_client_lib::window|info|window_size: 1200 x 900");
}

TEST(ResizeMainWindow, LeavesAFittingWindowOrAnUnknownMonitorAlone) {
  testing::FakeWindow fits;
  fits.monitor = testing::make_monitor(2560, 1440);
  ASSERT_TRUE(resize_main_window(fits));
  EXPECT_TRUE(fits.actions.empty());

  // Created after the first case, so the check for no lines covers only the window without a
  // monitor.
  testing::LogCapture capture;
  testing::FakeWindow nowhere;
  ASSERT_TRUE(resize_main_window(nowhere));
  EXPECT_TRUE(nowhere.actions.empty());
  EXPECT_TRUE(capture.lines().empty());
}

}  // namespace
}  // namespace ambrin::window
