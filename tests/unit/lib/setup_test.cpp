/*
 * Runs the start-up hook `setup` against a fake app that has one window, "main", on a 1920x1080
 * monitor. The steps passed in do no real work: they append their names to `order`, so a test can
 * compare what ran and in which sequence. The failure tests replace one step or plant an error on
 * the fake window before the call, then look at whether the error comes back or is merely logged,
 * and at how far the hook got.
 */
#include "lib/setup.hpp"

#include <gtest/gtest.h>

#include "support/fake_app.hpp"
#include "support/log_capture.hpp"

namespace ambrin::lib {
namespace {

struct SetupTest : ::testing::Test {
  testing::FakeApp app;
  std::shared_ptr<testing::FakeWindow> main = app.add_window("main");
  std::vector<std::string> order;
  SetupSteps steps;

  SetupTest() {
    main->monitor = testing::make_monitor(1920, 1080);
    steps.open_stores = [this](shell::App&) {
      order.push_back("stores");
      return Result<void>{};
    };
    steps.init_catalogue = [this](shell::App&) {
      order.push_back("catalogue");
      return Result<void>{};
    };
    steps.start_gateway = [this](shell::App&) { order.push_back("gateway"); };
    steps.start_monitor = [this](shell::App&) { order.push_back("monitor"); };
    steps.destroy_gateway = [this](shell::App&) { order.push_back("destroy"); };
  }
};

TEST_F(SetupTest, StartsTheWorkThenPreparesTheMainWindow) {
  ASSERT_TRUE(setup(app, steps));
  // The gateway start runs as a task of its own, not inside setup.
  EXPECT_EQ(order, (std::vector<std::string>{"stores", "catalogue", "monitor"}));
  ASSERT_EQ(app.tasks.size(), 1u);
  app.run_tasks();
  EXPECT_EQ(order.back(), "gateway");

  EXPECT_EQ(main->actions,
            (std::vector<std::string>{"set_size 1360x840", "center", "set_translucent"}));
  // Calling the registered handler by hand stands for closing the window, which has to run the
  // destroy step.
  ASSERT_EQ(main->close_handlers.size(), 1u);
  main->close_handlers[0]();
  EXPECT_EQ(order.back(), "destroy");
}

TEST_F(SetupTest, AStoreErrorIsTheHooksError) {
  steps.open_stores = [](shell::App&) -> Result<void> { return err("no folder"); };
  auto failed = setup(app, steps);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "no folder");
  // The failing step records nothing itself, so an empty list shows that no later recording step
  // ran.
  EXPECT_TRUE(order.empty());
}

TEST_F(SetupTest, ASizingErrorIsTheHooksError) {
  main->set_size_error = "cannot resize";
  auto sized = setup(app, steps);
  ASSERT_FALSE(sized);
  EXPECT_EQ(sized.error(), "cannot resize");
  // The sizing error has to return before the close handler is registered.
  EXPECT_TRUE(main->close_handlers.empty());
}

TEST_F(SetupTest, AMissingTranslucencyIsOnlyLogged) {
  testing::LogCapture capture;
  main->translucent_error = "no compositing manager";
  ASSERT_TRUE(setup(app, steps));
  // The handler is still registered, so the hook carried on after the failure.
  EXPECT_EQ(main->close_handlers.size(), 1u);
  auto lines = capture.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "ambrin_client_lib::window|warning|Translucent background unavailable: no "
                      "compositing manager"),
            lines.end());
}

}  // namespace
}  // namespace ambrin::lib
