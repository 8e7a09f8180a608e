/*
 * Tests open_settings against a fake app that records the windows created and the actions called
 * on them. One case builds the window from the main window's cursor and monitor, one finds it
 * already open, and one has no main window to work from.
 */
#include "window/settings.hpp"

#include <gtest/gtest.h>

#include "support/fake_app.hpp"

namespace ambrin::window {
namespace {

TEST(OpenSettings, BuildsTheWindowUnderTheCursor) {
  testing::FakeApp app;
  auto main = app.add_window("main");
  main->cursor = {3000, 400};
  main->monitor = testing::make_monitor(3840, 2160, 2, {2560, 0});

  ASSERT_TRUE(open_settings(app));
  ASSERT_EQ(app.created.size(), 1u);
  const auto& c = app.created[0];
  EXPECT_EQ(c.label, "settings");
  EXPECT_EQ(c.url, "/settings/general");
  EXPECT_EQ(c.title, "Settings");
  EXPECT_EQ(c.width, 500);
  EXPECT_EQ(c.height, 500);
  // The physical cursor position, given as a logical position on its monitor's scale.
  EXPECT_EQ(c.x, 1500);
  // 400 / 2 = 200, as 3000 / 2 = 1500 for x; the monitor's own origin of 2560 is not subtracted.
  EXPECT_EQ(c.y, 200);
  EXPECT_TRUE(c.center);
  EXPECT_TRUE(c.resizable);
  EXPECT_FALSE(c.minimizable);
  EXPECT_FALSE(c.maximizable);
  EXPECT_TRUE(c.always_on_top);
  EXPECT_FALSE(c.always_on_bottom);
  auto settings = std::static_pointer_cast<testing::FakeWindow>(app.window("settings"));
  EXPECT_EQ(settings->actions, std::vector<std::string>{"show"});
}

TEST(OpenSettings, AnExistingWindowIsOnlyShown) {
  testing::FakeApp app;
  app.add_window("main");
  auto existing = app.add_window("settings");
  ASSERT_TRUE(open_settings(app));
  // The second call has to find the same window again: two shows, no creation.
  ASSERT_TRUE(open_settings(app));
  EXPECT_TRUE(app.created.empty());
  EXPECT_EQ(existing->actions, (std::vector<std::string>{"show", "show"}));
}

TEST(OpenSettings, FailsWithoutTheMainWindow) {
  testing::FakeApp app;
  auto opened = open_settings(app);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "window not found: main");
  EXPECT_TRUE(app.created.empty());
}

}  // namespace
}  // namespace ambrin::window
