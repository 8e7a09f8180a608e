/*
 * Drives the store operations by their page commands and checks the JSON they answer with. A page
 * loads a store by path, gets a resource id and passes that id to the other operations; the tests
 * also look at the same store directly through the registry. Saving depends on a manual timer, so
 * files appear only when a test advances the time or asks for a save. Closing a resource goes
 * through the same registration.
 */
#include "shell/store/store_facility.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/facility_call.hpp"
#include "support/manual_timer.hpp"
#include "support/scratch_dir.hpp"

namespace ambrin::shell {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class StoreFacilityTest : public ::testing::Test {
 protected:
  StoreFacilityTest() { add_store_facility(registry_, stores_, resources_); }

  // Checks that the operation exists and succeeds. On failure it records that and returns null so
  // the test can go on; null is also a normal answer of operations such as `set`, so the recorded
  // failure is what tells them apart.
  json ok(const std::string& op, json args = json::object()) {
    auto answer = testing::call_facility(registry_, "plugin:store|" + op, std::move(args));
    EXPECT_TRUE(answer.has_value()) << op;
    if (!answer) return nullptr;
    EXPECT_TRUE(answer->ok()) << op << ": " << answer->error();
    return answer->ok() ? answer->value() : json();
  }
  // Takes the full command, since one case calls `plugin:resources|close`. An unexpected success
  // is recorded and gives an empty string.
  std::string error(const std::string& command, json args) {
    auto answer = testing::call_facility(registry_, command, std::move(args));
    EXPECT_TRUE(answer.has_value() && !answer->ok()) << command;
    return answer && !answer->ok() ? answer->error() : "";
  }

  testing::ScratchDir dir_;
  std::shared_ptr<testing::ManualTimer> timer_ = std::make_shared<testing::ManualTimer>();
  // Declared before `stores_`, which is built with it and with the timer, and so destroyed after
  // it.
  ResourceTable resources_;
  StoreRegistry stores_{dir_.path(), resources_, timer_, nullptr};
  FacilityRegistry registry_;
};

TEST_F(StoreFacilityTest, PageOperationsOnTheStoreTheNativeSideReads) {
  // Asking for a store that was not loaded answers null and does not open it.
  EXPECT_EQ(ok("get_store", {{"path", "servers.json"}}), json());
  json rid = ok("load", {{"path", "servers.json"}, {"options", {{"autoSave", true}}}});
  ASSERT_TRUE(rid.is_number_unsigned());
  // Loading an open store again gives the same id. Its `autoSave` of false does not take effect,
  // as the file is still written further down. The option is accepted both inside `options` and
  // beside `path`.
  EXPECT_EQ(ok("load", {{"path", "servers.json"}, {"autoSave", false}}), rid);
  EXPECT_EQ(ok("get_store", {{"path", "servers.json"}}), rid);

  json record = {{"installed", true}, {"enabled", true}, {"args", json::object()}};
  EXPECT_EQ(ok("set", {{"rid", rid}, {"key", "fetch"}, {"value", record}}), json());
  EXPECT_EQ(stores_.find("servers.json")->get("fetch"), record);
  // The answer is a pair of value and existence, which tells a stored null from a missing key.
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "fetch"}}), json::array({record, true}));
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "none"}}), json::array({nullptr, false}));
  EXPECT_EQ(ok("has", {{"rid", rid}, {"key", "fetch"}}), json(true));
  EXPECT_EQ(ok("set", {{"rid", rid}, {"key", "b"}, {"value", 2}}), json());
  // Keys come in sorted order, not in order of insertion: `b` was set after `fetch`.
  EXPECT_EQ(ok("keys", {{"rid", rid}}), json({"b", "fetch"}));
  EXPECT_EQ(ok("values", {{"rid", rid}}), json::array({2, record}));
  EXPECT_EQ(ok("entries", {{"rid", rid}}), json::array({{"b", 2}, {"fetch", record}}));
  EXPECT_EQ(ok("length", {{"rid", rid}}), json(2));
  EXPECT_EQ(ok("delete", {{"rid", rid}, {"key", "b"}}), json(true));
  EXPECT_EQ(ok("delete", {{"rid", rid}, {"key", "b"}}), json(false));

  // With `autoSave` true the delay is 100 ms, counted from the last change, here the first
  // `delete` of `b`.
  timer_->advance(100ms);
  std::ifstream file(dir_.path() / "servers.json");
  EXPECT_EQ(json::parse(file), json({{"fetch", record}}));

  // The clear is not yet saved when `reload` runs, so the one record in the file comes back and
  // the length goes from 0 to 1.
  EXPECT_EQ(ok("clear", {{"rid", rid}}), json());
  EXPECT_EQ(ok("length", {{"rid", rid}}), json(0));
  EXPECT_EQ(ok("reload", {{"rid", rid}}), json());
  EXPECT_EQ(ok("length", {{"rid", rid}}), json(1));
}

TEST_F(StoreFacilityTest, LoadOptionsSetDefaultsAndSaving) {
  json rid =
      ok("load", {{"path", "d.json"}, {"defaults", {{"theme", "light"}}}, {"autoSave", false}});
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "theme"}}), json::array({"light", true}));
  ok("set", {{"rid", rid}, {"key", "theme"}, {"value", "dark"}});
  // With saving switched off, no amount of time writes the file; the explicit `save` below does.
  timer_->advance(1s);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "d.json"));
  // Reset puts the default back over the changed value, `dark` becoming `light` again.
  ok("reset", {{"rid", rid}});
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "theme"}}), json::array({"light", true}));
  EXPECT_EQ(ok("save", {{"rid", rid}}), json());
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "d.json"));

  // A number is the delay in milliseconds: after 499 nothing is written, and the next millisecond
  // writes the file.
  json slow = ok("load", {{"path", "slow.json"}, {"autoSave", 500}});
  ok("set", {{"rid", slow}, {"key", "a"}, {"value", 1}});
  timer_->advance(499ms);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "slow.json"));
  timer_->advance(1ms);
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "slow.json"));
}

TEST_F(StoreFacilityTest, BadArgumentsAndUnknownResourcesAreErrors) {
  json rid = ok("load", {{"path", "s.json"}});
  EXPECT_EQ(error("plugin:store|get", {{"key", "a"}}),
            "invalid args `rid` for command `get`: command get missing required key rid");
  EXPECT_EQ(error("plugin:store|get", {{"rid", rid}}),
            "invalid args `key` for command `get`: command get missing required key key");
  EXPECT_EQ(error("plugin:store|set", {{"rid", rid}, {"key", "a"}}),
            "invalid args `value` for command `set`: command set missing required key value");
  // An id given as text is refused, not converted to a number.
  EXPECT_EQ(error("plugin:store|has", {{"rid", "1"}, {"key", "a"}}),
            "invalid args `rid` for command `has`: invalid value: \"1\", expected u32");
  EXPECT_EQ(error("plugin:store|keys", {{"rid", 999}}), "resource id 999 is invalid");
  EXPECT_EQ(error("plugin:store|load", {{"path", "../escape.json"}}),
            "invalid store path ../escape.json");
  // The error names `options` even though `autoSave` was given at the top level.
  EXPECT_EQ(error("plugin:store|load", {{"path", "x.json"}, {"autoSave", "soon"}}),
            "invalid args `options` for command `load`: autoSave must be a boolean or a number "
            "of milliseconds");
  EXPECT_EQ(error("plugin:resources|close", {{"rid", 999}}), "resource id 999 is invalid");
}

// Close answers success, yet the store stays usable under its id and a later load returns that
// same id. One page closing its handle therefore does not take the store from others.
TEST_F(StoreFacilityTest, ClosingAStoreKeepsItOpen) {
  json rid = ok("load", {{"path", "s.json"}});
  auto closed = testing::call_facility(registry_, "plugin:resources|close", {{"rid", rid}});
  ASSERT_TRUE(closed && closed->ok());
  EXPECT_EQ(ok("length", {{"rid", rid}}), json(0));
  EXPECT_EQ(ok("load", {{"path", "s.json"}}), rid);
}

}  // namespace
}  // namespace ambrin::shell
