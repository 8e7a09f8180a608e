/*
 * Runs the whole facility wiring once against a fake app and inspects what it left there. The
 * granted operations are walked and looked up in the app's registry, then the permission check,
 * event router, destroyed handler, page scripts and log file are examined. The returned object is
 * used last, to open a store and see its file placed under the config folder. All paths lie in one
 * scratch folder.
 */
#include "shell/facilities/shell_facilities.hpp"

#include <gtest/gtest.h>

#include <set>

#include "shell/facilities/permissions.hpp"
#include "support/fake_app.hpp"
#include "support/scratch_dir.hpp"

namespace ambrin::shell {
namespace {

TEST(ShellFacilities, ProvideTheGrantedOperationsThePagesUseBehindThePermissionCheck) {
  testing::ScratchDir dir;
  testing::FakeApp app;
  app.set_paths({dir.path(), dir.path() / "data", dir.path() / "config", dir.path(), "com.test"});
  auto facilities = add_shell_facilities(app);

  std::set<std::string> provided_facilities;
  for (const auto& id : granted_operations()) {
    // For `plugin:window|close`, 7 skips `plugin:` and the length up to `|` leaves `window`.
    auto facility = id.substr(7, id.find('|') - 7);
    if (app.facilities().find(id)) {
      provided_facilities.insert(facility);
    } else {
      // A granted operation with no provider fails here unless it is one of these known
      // exceptions.
      EXPECT_TRUE(facility == "image" || facility == "menu" || facility == "path" ||
                  facility == "tray" || facility == "webview" ||
                  id == "plugin:updater|download_and_install")
          << id << " is granted but not provided";
    }
  }
  EXPECT_EQ(provided_facilities,
            (std::set<std::string>{"app", "event", "http", "log", "opener", "process", "resources",
                                   "shell", "store", "updater", "window"}));

  ASSERT_TRUE(app.permission);
  EXPECT_EQ(app.permission({"main", "ambrin://localhost", "plugin:window|close"}).error(),
            "Command plugin:window|close not allowed by ACL");
  EXPECT_TRUE(app.permission({"settings", "ambrin://localhost", "plugin:store|get"}).ok());

  EXPECT_TRUE(app.event_router.all && app.event_router.to);
  EXPECT_EQ(app.destroyed_handlers.size(), 1u);

  ASSERT_EQ(app.page_scripts.size(), 2u);
  EXPECT_NE(app.page_scripts[0].find("\"plugin:shell|open\""), std::string::npos);
  // The order of the scripts is part of the check: shell first, opener second.
  EXPECT_NE(app.page_scripts[1].find("\"plugin:opener|open_url\""), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "data/com.test/logs/Ambrin.log"));

  auto store = facilities->stores.open("servers.json");
  ASSERT_TRUE(store.ok());
  EXPECT_EQ((*store)->path(), dir.path() / "config/com.test/servers.json");
  EXPECT_EQ(facilities->stores.find("servers.json"), *store);
}

}  // namespace
}  // namespace ambrin::shell
