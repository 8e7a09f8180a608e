/*
 * Calls the window facility's operations by name on two fake windows, `main` and `settings`, and
 * compares the JSON answers and the state left in the fakes. The facility reaches the windows
 * through callbacks given by the fixture: one finds a window by label, one lists them all and one
 * tells the theme. A call names its target with `label`, or leaves it out to mean the calling
 * window.
 */
#include "shell/facilities/facilities.hpp"

#include <gtest/gtest.h>

#include "support/facility_call.hpp"
#include "support/fake_window.hpp"

namespace ambrin::shell {
namespace {

using nlohmann::json;

class WindowFacilityTest : public ::testing::Test {
 protected:
  // Only main_ gets a monitor, size and cursor; settings_ keeps the fake's defaults, which the
  // null answer for its monitor depends on. The work area starts 24 below the top, so its height
  // is 800 - 24 = 776.
  WindowFacilityTest() {
    main_->monitor = Monitor{"XVFB", {0, 0}, {1280, 800}, {0, 24}, {1280, 776}, 1};
    main_->size = {1200, 760};
    main_->cursor = {5, 7};
    add_window_facility(registry_, {[this](const std::string& label) -> WindowPtr {
                                      if (label == "main") return main_;
                                      if (label == "settings") return settings_;
                                      return nullptr;
                                    },
                                    [this] {
                                      return std::vector<WindowPtr>{main_, settings_};
                                    },
                                    [] { return std::string("light"); }});
  }
  // `caller` is the window the call comes from, and it decides the target when `args` has no
  // label.
  Result<json> call(const std::string& op, json args = json::object(),
                    const std::string& caller = "main") {
    return *testing::call_facility(registry_, "plugin:window|" + op, std::move(args), caller);
  }

  std::shared_ptr<testing::FakeWindow> main_ = std::make_shared<testing::FakeWindow>("main");
  std::shared_ptr<testing::FakeWindow> settings_ =
      std::make_shared<testing::FakeWindow>("settings");
  FacilityRegistry registry_;
};

TEST_F(WindowFacilityTest, SetTitleActsOnTheNamedWindowOrTheCallersOwn) {
  ASSERT_TRUE(call("set_title", {{"label", "settings"}, {"value", "General"}}).ok());
  EXPECT_EQ(settings_->title(), "General");
  ASSERT_TRUE(call("set_title", {{"value", "About"}}, "settings").ok());
  EXPECT_EQ(settings_->title(), "About");
  EXPECT_EQ(call("title", {{"label", "settings"}}).value(), json("About"));
  // Neither call may touch main_, though the first one came from it.
  EXPECT_EQ(main_->title(), "");
  EXPECT_EQ(call("set_title", {{"label", "main"}}).error(),
            "invalid args `value` for command `set_title`: command set_title missing required key "
            "value");
  EXPECT_EQ(call("title", {{"label", "other"}}).error(), "window not found: other");
}

TEST_F(WindowFacilityTest, DragRegionOperationsMoveAndMaximiseTheWindow) {
  ASSERT_TRUE(call("start_dragging", {{"label", "main"}}).ok());
  ASSERT_TRUE(call("internal_toggle_maximize", {{"label", "main"}}).ok());
  // Both the names and their order count; the toggle is recorded without its `internal_` prefix.
  EXPECT_EQ(main_->actions, (std::vector<std::string>{"start_dragging", "toggle_maximize"}));
  EXPECT_TRUE(settings_->actions.empty());
}

TEST_F(WindowFacilityTest, ReadingOperationsAnswerInTheirShapes) {
  json monitor = {
      {"name", "XVFB"},
      {"position", {{"x", 0}, {"y", 0}}},
      {"size", {{"width", 1280}, {"height", 800}}},
      {"workArea",
       {{"position", {{"x", 0}, {"y", 24}}}, {"size", {{"width", 1280}, {"height", 776}}}}},
      {"scaleFactor", 1.0}};
  // Each operation is asked of main_, so the numbers are those set in the constructor.
  // get_all_windows answers with labels, in the order of the list callback.
  std::vector<std::pair<std::string, json>> cases = {
      {"inner_size", {{"width", 1200}, {"height", 760}}},
      {"outer_size", {{"width", 1200}, {"height", 760}}},
      {"inner_position", {{"x", 0}, {"y", 0}}},
      {"scale_factor", 1.0},
      {"is_maximized", false},
      {"is_resizable", true},
      {"is_visible", true},
      {"is_enabled", true},
      {"theme", "light"},
      {"cursor_position", {{"x", 5}, {"y", 7}}},
      {"current_monitor", monitor},
      {"primary_monitor", monitor},
      {"available_monitors", json::array({monitor})},
      {"get_all_windows", json::array({"main", "settings"})},
  };
  for (const auto& [op, expected] : cases) {
    auto answer = call(op, {{"label", "main"}});
    ASSERT_TRUE(answer.ok()) << op << ": " << answer.error();
    EXPECT_EQ(*answer, expected) << op;
  }
  // Coordinates may be fractions: (10, 10.5) lies inside the 1280 by 800 monitor.
  EXPECT_EQ(call("monitor_from_point", {{"label", "main"}, {"x", 10}, {"y", 10.5}}).value(),
            monitor);
  // A window without a monitor is a success with null, not an error.
  EXPECT_EQ(call("current_monitor", {{"label", "settings"}}).value(), json());
}

}  // namespace
}  // namespace ambrin::shell
