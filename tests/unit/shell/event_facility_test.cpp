/*
 * Checks how events travel from an emitter to the pages that listen. A page registers through
 * "plugin:event|listen" with a channel number, and EventHub obtains the channel from the factory
 * given to it, by window label and number. Here the factory makes RecordingChannels, which write
 * messages to sent_ and their own end to ended_. The tests emit through the hub or the facility
 * and then compare both records.
 */
#include "shell/facilities/facilities.hpp"

#include <gtest/gtest.h>

#include <map>

#include "support/facility_call.hpp"

namespace ambrin::shell {
namespace {

using nlohmann::json;

// A page channel that records what it is sent and whether it was let go (the end marker).
struct RecordingChannel : Channel {
  RecordingChannel(std::uint32_t id, std::vector<json>& sent, std::vector<std::uint32_t>& ended)
      : id_(id), sent_(sent), ended_(ended) {}
  // Destruction is the end signal, so the order of ended_ is the order in which channels were let
  // go.
  ~RecordingChannel() override { ended_.push_back(id_); }
  std::uint32_t id() const override { return id_; }
  void send(const json& message) override { sent_.push_back(message); }
  std::uint32_t id_;
  std::vector<json>& sent_;
  std::vector<std::uint32_t>& ended_;
};

class EventFacilityTest : public ::testing::Test {
 protected:
  EventFacilityTest() { add_event_facility(registry_, hub_); }

  // Answers the listener id that unlisten expects, or a null value after a recorded failure.
  json listen(const std::string& window, const std::string& event, std::uint32_t channel) {
    auto id = testing::call_facility(
        registry_, "plugin:event|listen",
        {{"event", event}, {"target", {{"kind", "Any"}}}, {"handler", channel}}, window);
    EXPECT_TRUE(id && id->ok());
    return id && id->ok() ? id->value() : json();
  }
  Result<json> call(const std::string& op, json args, const std::string& window = "main") {
    return *testing::call_facility(registry_, "plugin:event|" + op, std::move(args), window);
  }

  // Channels keep references to these vectors, and a std::map leaves them valid when further keys
  // are added. Both records stand before hub_ because members are destroyed in reverse order, and
  // a channel released along with the hub still writes to ended_.
  std::map<std::string, std::vector<json>> sent_;  // by "<window>/<channel>"
  std::vector<std::uint32_t> ended_;
  EventHub hub_{[this](const std::string& label, std::uint32_t id) -> ChannelPtr {
    // Number 0 yields no channel, which lets a test reach the "unknown channel" error.
    if (id == 0) return nullptr;
    return std::make_shared<RecordingChannel>(id, sent_[label + "/" + std::to_string(id)], ended_);
  }};
  FacilityRegistry registry_;
};

TEST_F(EventFacilityTest, EventsReachTheListenersOfTheirNameInEveryWindow) {
  json main_id = listen("main", "servers-changed", 1);
  json settings_id = listen("settings", "servers-changed", 7);
  listen("main", "store://change", 2);

  hub_.emit("servers-changed", "changed");
  ASSERT_TRUE(call("emit", {{"event", "store://change"}, {"payload", {{"key", "a"}}}}).ok());
  // Only the settings window is addressed, so main/1 keeps its single event while settings/7 gets
  // a second one. A missing payload is delivered as null.
  ASSERT_TRUE(call("emit_to", {{"target", {{"kind", "WebviewWindow"}, {"label", "settings"}}},
                               {"event", "servers-changed"}})
                  .ok());

  EXPECT_EQ(
      sent_["main/1"],
      (std::vector<json>{{{"event", "servers-changed"}, {"id", main_id}, {"payload", "changed"}}}));
  EXPECT_EQ(sent_["settings/7"],
            (std::vector<json>{
                {{"event", "servers-changed"}, {"id", settings_id}, {"payload", "changed"}},
                {{"event", "servers-changed"}, {"id", settings_id}, {"payload", nullptr}}}));
  ASSERT_EQ(sent_["main/2"].size(), 1u);
  EXPECT_EQ(sent_["main/2"][0]["payload"], json({{"key", "a"}}));
}

TEST_F(EventFacilityTest, UnlistenAndAClosedWindowStopDeliveryAndEndTheChannel) {
  json first = listen("main", "servers-changed", 1);
  listen("settings", "servers-changed", 2);
  ASSERT_TRUE(call("unlisten", {{"event", "servers-changed"}, {"eventId", first}}).ok());
  hub_.forget_window("settings");
  // Channel 1 ended through unlisten and channel 2 through forget_window, both before any further
  // event was emitted.
  EXPECT_EQ(ended_, (std::vector<std::uint32_t>{1, 2}));
  hub_.emit("servers-changed", nullptr);
  EXPECT_TRUE(sent_["main/1"].empty());
  EXPECT_TRUE(sent_["settings/2"].empty());
  // Removing a listener that does not exist succeeds.
  EXPECT_TRUE(call("unlisten", {{"event", "servers-changed"}, {"eventId", 99}}).ok());
}

TEST_F(EventFacilityTest, BadNamesAndHandlersAreRefused) {
  for (std::string name : {"", "has space", "dot.ted", "quo\"te"}) {
    auto answer = call("listen", {{"event", name}, {"handler", 1}});
    ASSERT_FALSE(answer.ok()) << name;
    EXPECT_EQ(answer.error(), "only alphanumeric, '-', '/', ':', '_' permitted for event names");
  }
  EXPECT_EQ(call("listen", {{"event", "a"}, {"handler", 0}}).error(), "unknown channel 0");
  EXPECT_EQ(call("listen", {{"event", "a"}}).error(),
            "invalid args `handler` for command `listen`: command listen missing required key "
            "handler");
  // A target of this kind needs a label.
  EXPECT_FALSE(call("emit_to", {{"event", "a"}, {"target", {{"kind", "Window"}}}}).ok());
}

}  // namespace
}  // namespace ambrin::shell
