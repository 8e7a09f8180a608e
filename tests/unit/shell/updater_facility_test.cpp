/*
 * Runs the updater's check, download and install operations through a FacilityRegistry, against
 * the fixture's local release server and its installed program tree. A check answers with a
 * resource id for the offer, a download turns that id into one for the bytes, and an install needs
 * both, so the tests chain the ids from one reply to the next. Download events reach the test
 * through a channel looked up by window label and id. The fixture shares the recorded events, the
 * end marker and the path told after an install with the callbacks. The last test stands apart and
 * looks at the options the real program would use.
 */
#include "shell/updater.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "shell/updater/minisign.hpp"
#include "updater_fixture.hpp"

namespace ambrin::shell {
namespace {

using nlohmann::json;

// Collects what a download sends; notes the end marker when the facility lets go.
class RecordingChannel : public Channel {
 public:
  // Holds references to the fixture's members, so a channel must not outlive the fixture.
  RecordingChannel(std::vector<json>& messages, bool& ended) : messages_(messages), ended_(ended) {}
  ~RecordingChannel() override { ended_ = true; }
  // Matches the `5` in the `__CHANNEL__:5` texts and in the lookup made by SetUp.
  std::uint32_t id() const override { return 5; }
  void send(const json& message) override { messages_.push_back(message); }

 private:
  std::vector<json>& messages_;
  bool& ended_;
};

class UpdaterFacilityTest : public testing::UpdaterFixture {
 protected:
  // The base goes first because it starts the server and fills options_ with the endpoint, key and
  // executable handed over here. The task runner calls each task on the spot, so a reply is there
  // when the operation returns; call() relies on that, since it does not wait.
  void SetUp() override {
    UpdaterFixture::SetUp();
    add_updater_facility(
        registry_, options_,
        [this](const std::string& label, std::uint32_t id) -> ChannelPtr {
          // Any other window or id gets null, which the test with channel 6 uses to reach the "not
          // registered" error.
          if (label != "settings" || id != 5) return nullptr;
          return std::make_shared<RecordingChannel>(events_, ended_);
        },
        [](std::function<void()> task) { task(); },
        [this](const std::filesystem::path& executable) { installed_ = executable; });
  }

  // Calls an operation as the settings window's page would; answers its one reply.
  Result<json> call(const std::string& command, json args = json::object()) {
    // An unknown command becomes an ordinary error instead of a null dereference.
    const FacilityOp* op = registry_.find(command);
    if (!op) return err("no operation " + command);
    // Stays empty until a reply comes, which tells "no answer" apart from an answer that is an
    // error.
    std::optional<Result<json>> answer;
    (*op)(Invocation{"settings", "ambrin://localhost", command, std::move(args)},
          [&](Result<json> result) {
            EXPECT_FALSE(answer.has_value()) << "answered twice";
            // Noted inside the reply, because afterwards it could no longer be seen whether the
            // channel was let go before or after it. ended_ is not reset between calls, so this
            // shows the order only for the first download of a test.
            ended_at_reply_ = ended_;
            answer.emplace(std::move(result));
          });
    if (!answer) return err("no answer");
    return std::move(*answer);
  }

  FacilityRegistry registry_;
  std::vector<json> events_;
  bool ended_ = false;
  bool ended_at_reply_ = false;
  std::filesystem::path installed_;  // told by the facility after an install
};

TEST_F(UpdaterFacilityTest, ChecksDownloadsAndInstallsLikeTheAboutPage) {
  auto update = call("plugin:updater|check");
  ASSERT_TRUE(update.ok()) << update.error();
  EXPECT_EQ(update->value("currentVersion", ""), "0.5.1");
  EXPECT_EQ(update->value("version", ""), "0.6.0");
  EXPECT_EQ(update->value("date", ""), "2025-06-01T10:00:00Z");
  EXPECT_EQ(update->value("body", ""), "Fixes");
  // The whole manifest comes along unchanged, beside the fields picked from it.
  EXPECT_EQ((*update)["rawJson"], manifest_);
  const auto update_rid = (*update)["rid"].get<std::uint32_t>();

  auto bytes_rid =
      call("plugin:updater|download", {{"onEvent", "__CHANNEL__:5"}, {"rid", update_rid}});
  ASSERT_TRUE(bytes_rid.ok()) << bytes_rid.error();
  // The answer is the bare id of the held bytes, not an object around it.
  ASSERT_TRUE(bytes_rid->is_number_unsigned());
  EXPECT_EQ(events_.front()["event"], "Started");
  EXPECT_EQ(events_.back()["event"], "Finished");
  EXPECT_TRUE(ended_at_reply_) << "the channel's end marker comes before the answer";

  auto installed =
      call("plugin:updater|install", {{"updateRid", update_rid}, {"bytesRid", *bytes_rid}});
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_TRUE(installed->is_null());
  // The path told goes through the `current` link, although options_ named the program inside
  // releases/tree.old. Reading it therefore gives the new program once the link has moved.
  EXPECT_EQ(installed_, folder_ / "current" / "ambrin");
  EXPECT_EQ(read_file(installed_), program_script("0.6.0"));
  EXPECT_NE(current_tree(), std::filesystem::canonical(old_tree_));

  // Installing uses up the bytes, so the same pair of ids fails the second time, and the error
  // names the id of the bytes.
  auto again =
      call("plugin:updater|install", {{"updateRid", update_rid}, {"bytesRid", *bytes_rid}});
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(),
            "resource id " + std::to_string(bytes_rid->get<std::uint32_t>()) + " is invalid");
}

TEST_F(UpdaterFacilityTest, ANewCheckForgetsEarlierOffersAndDownloads) {
  auto first = call("plugin:updater|check");
  ASSERT_TRUE(first.ok()) << first.error();
  auto bytes_rid =
      call("plugin:updater|download", {{"onEvent", "__CHANNEL__:5"}, {"rid", (*first)["rid"]}});
  ASSERT_TRUE(bytes_rid.ok()) << bytes_rid.error();
  auto second = call("plugin:updater|check");
  ASSERT_TRUE(second.ok()) << second.error();
  // Ids are not reused across checks, so an old id cannot come to mean the new offer.
  EXPECT_NE((*second)["rid"], (*first)["rid"]);

  // Pairs the fresh update id with the old bytes id, so the bytes id alone can be the cause of the
  // failure.
  auto stale =
      call("plugin:updater|install", {{"updateRid", (*second)["rid"]}, {"bytesRid", *bytes_rid}});
  ASSERT_FALSE(stale.ok());
  EXPECT_EQ(stale.error(), "resource id " + bytes_rid->dump() + " is invalid");
  EXPECT_EQ(read_file(executable_), "old program");
  EXPECT_EQ(current_tree(), std::filesystem::canonical(old_tree_));
  EXPECT_TRUE(installed_.empty());
}

TEST_F(UpdaterFacilityTest, AnswersNullWhenUpToDate) {
  // The server dumps manifest_ at each request, so a change made after SetUp still reaches the
  // check. The offer now equals the current version 0.5.1, which is a success with null and not an
  // error.
  manifest_["version"] = "0.5.1";
  auto update = call("plugin:updater|check");
  ASSERT_TRUE(update.ok()) << update.error();
  EXPECT_TRUE(update->is_null());
}

TEST_F(UpdaterFacilityTest, HoldsNoBytesWhoseSignatureFailed) {
  // A well-formed signature by the right key over another text, so the failure comes from the
  // comparison and not from reading the signature. The check still succeeds; only the download
  // finds the mismatch.
  manifest_["platforms"][updater::release_target()]["signature"] =
      signer_.signature_base64("other");
  auto update = call("plugin:updater|check");
  ASSERT_TRUE(update.ok()) << update.error();
  auto download =
      call("plugin:updater|download", {{"onEvent", "__CHANNEL__:5"}, {"rid", (*update)["rid"]}});
  ASSERT_FALSE(download.ok());
  EXPECT_EQ(download.error(),
            "signature verification failed: the update does not match its signature");
  // The body arrived in full, so "Finished" is sent even though the download then answers with an
  // error.
  EXPECT_EQ(events_.back()["event"], "Finished");
  EXPECT_TRUE(ended_);
  EXPECT_EQ(read_file(executable_), "old program");
}

TEST_F(UpdaterFacilityTest, RefusesBadArguments) {
  // No check has run yet, so no resource id is valid here. The rows also fix the order of the
  // tests: a bad channel is reported before rid 1 is looked up, and an install names update id 99
  // before bytes id 1. 4294967296 is 2^32, one more than a 32-bit id can hold.
  const std::vector<std::tuple<std::string, json, std::string>> cases = {
      {"plugin:updater|download",
       {{"rid", 1}},
       "invalid args `onEvent` for command `download`: command download missing required key "
       "onEvent"},
      {"plugin:updater|download",
       {{"onEvent", "abc"}, {"rid", 1}},
       "invalid channel value `abc`, expected a string in the `__CHANNEL__:ID` format"},
      {"plugin:updater|download",
       {{"onEvent", "__CHANNEL__:4294967296"}, {"rid", 1}},
       "invalid channel value `__CHANNEL__:4294967296`, expected a string in the `__CHANNEL__:ID` "
       "format"},
      {"plugin:updater|download",
       {{"onEvent", 5}, {"rid", 1}},
       "invalid args `onEvent` for command `download`: invalid type: integer `5`, expected a "
       "string"},
      {"plugin:updater|download",
       {{"onEvent", "__CHANNEL__:5"}, {"rid", -1}},
       "invalid args `rid` for command `download`: invalid value: -1, expected u32"},
      {"plugin:updater|download",
       {{"onEvent", "__CHANNEL__:5"}, {"rid", 99}},
       "resource id 99 is invalid"},
      {"plugin:updater|install",
       {{"bytesRid", 1}},
       "invalid args `updateRid` for command `install`: command install missing required key "
       "updateRid"},
      {"plugin:updater|install", {{"updateRid", 99}, {"bytesRid", 1}}, "resource id 99 is invalid"},
  };
  for (const auto& [command, args, error] : cases) {
    auto answer = call(command, args);
    ASSERT_FALSE(answer.ok()) << args.dump();
    EXPECT_EQ(answer.error(), error);
  }
  // A real offer is needed now, so that the well-formed but unknown channel 6 is the one thing
  // wrong.
  auto update = call("plugin:updater|check");
  ASSERT_TRUE(update.ok()) << update.error();
  auto unknown_channel =
      call("plugin:updater|download", {{"onEvent", "__CHANNEL__:6"}, {"rid", (*update)["rid"]}});
  ASSERT_FALSE(unknown_channel.ok());
  EXPECT_EQ(unknown_channel.error(), "channel 6 is not registered");
}

TEST(ProgramUpdaterOptions, UseTheConfiguredHttpsEndpointAndAValidBuiltInKey) {
  const auto context = context::build_context();
  const auto options = program_updater_options(context, "/opt/ambrin/ambrin");
  EXPECT_EQ(options.current_version, "0.5.1");
  // Stops the test here on a wrong count, because the next lines index the first endpoint.
  ASSERT_EQ(options.endpoints.size(), 1u);
  EXPECT_TRUE(options.endpoints[0].starts_with("https://"));
  EXPECT_TRUE(options.endpoints[0].ends_with("/latest.json"));
  // The fixture turns this flag on for its local server; the program's own options must leave it
  // off.
  EXPECT_FALSE(options.dangerous_insecure_transport);
  EXPECT_EQ(options.executable, "/opt/ambrin/ambrin");
  // The option holds a whole key file in base64, so it is decoded once before the key inside is
  // parsed.
  auto key_file = updater::decode_base64(options.pubkey);
  ASSERT_TRUE(key_file.ok()) << key_file.error();
  EXPECT_TRUE(updater::parse_public_key(*key_file).ok());
}

}  // namespace
}  // namespace ambrin::shell
