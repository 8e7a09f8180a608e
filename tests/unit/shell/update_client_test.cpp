#include "shell/updater/update_client.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "updater_fixture.hpp"

namespace ambrin::shell::updater {
namespace {

using nlohmann::json;

class UpdateClientTest : public testing::UpdaterFixture {};

TEST_F(UpdateClientTest, OffersANewerReleaseWithItsManifest) {
  auto update = check_for_update(options_);
  ASSERT_TRUE(update.ok()) << update.error();
  ASSERT_TRUE(update->has_value());
  const auto& offered = **update;
  EXPECT_EQ(offered.release.version.text(), "0.6.0");
  EXPECT_EQ(offered.current_version, "0.5.1");
  EXPECT_EQ(offered.raw_json, manifest_);
  EXPECT_EQ(offered.release.url, local_.url("/ambrin-0.6.0"));
  EXPECT_EQ(accept_seen_, "application/json");
}

TEST_F(UpdateClientTest, OffersNothingForTheSameOrAnOlderVersionOrNoContent) {
  for (const char* version : {"0.5.1", "0.5.0", "0.5.1-rc.1"}) {
    manifest_["version"] = version;
    auto update = check_for_update(options_);
    ASSERT_TRUE(update.ok()) << update.error();
    EXPECT_FALSE(update->has_value()) << version;
  }
  manifest_status_ = 204;
  auto no_content = check_for_update(options_);
  ASSERT_TRUE(no_content.ok()) << no_content.error();
  EXPECT_FALSE(no_content->has_value());
}

TEST_F(UpdateClientTest, TriesTheNextEndpointAfterOneThatFails) {
  options_.endpoints.insert(options_.endpoints.begin(), "http://127.0.0.1:1/latest.json");
  auto update = check_for_update(options_);
  ASSERT_TRUE(update.ok()) << update.error();
  EXPECT_TRUE(update->has_value());
}

TEST_F(UpdateClientTest, ReportsWhyACheckFailed) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"not found", [&] { manifest_status_ = 404; },
       "Could not fetch a valid release JSON from the remote"},
      {"not JSON", [&] { manifest_body_ = "<html>"; },
       "invalid release manifest: the answer of " + local_.url("/latest.json") + " is not JSON"},
      {"no entry for this platform", [&] { manifest_["platforms"] = json::object(); },
       "the platform `" + release_target() + "` was not found on the response `platforms` object"},
      {"plain HTTP in the program", [&] { options_.dangerous_insecure_transport = false; },
       "The updater endpoint must use the https scheme: " + local_.url("/latest.json")},
      {"no endpoint", [&] { options_.endpoints.clear(); },
       "Updater does not have any endpoints set."},
  };
  const auto manifest = manifest_;
  const auto options = options_;
  for (const auto& c : cases) {
    manifest_ = manifest;
    manifest_body_.clear();
    manifest_status_ = 200;
    options_ = options;
    c.arrange();
    auto update = check_for_update(options_);
    ASSERT_FALSE(update.ok()) << c.name;
    EXPECT_EQ(update.error(), c.error) << c.name;
  }
}

TEST_F(UpdateClientTest, DownloadsWithProgressAndAnswersVerifiedBytes) {
  auto update = check_for_update(options_);
  ASSERT_TRUE(update.ok() && update->has_value());
  std::vector<json> events;
  auto bytes = download_update(options_, (*update)->release,
                               [&](const json& event) { events.push_back(event); });
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  EXPECT_EQ(*bytes, program_);

  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(),
            json::parse(R"({"event": "Started", "data": {"contentLength": 1000}})"));
  EXPECT_EQ(events.back(), json::parse(R"({"event": "Finished"})"));
  std::size_t received = 0;
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    ASSERT_EQ(events[i]["event"], "Progress");
    received += events[i]["data"]["chunkLength"].get<std::size_t>();
  }
  EXPECT_EQ(received, kSize);
}

TEST_F(UpdateClientTest, ABadSignatureFailsTheDownloadAfterFinished) {
  auto update = check_for_update(options_);
  ASSERT_TRUE(update.ok() && update->has_value());
  auto release = (*update)->release;
  release.signature = signer_.signature_base64(program_ + "tampered");
  std::vector<json> events;
  auto bytes =
      download_update(options_, release, [&](const json& event) { events.push_back(event); });
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(bytes.error(),
            "signature verification failed: the update does not match its signature");
  EXPECT_EQ(events.back(), json::parse(R"({"event": "Finished"})"));

  testing::MinisignSigner other;
  options_.pubkey = other.public_key_base64();
  EXPECT_FALSE(download_update(options_, (*update)->release, [](const json&) {}).ok());
}

TEST_F(UpdateClientTest, AFailedDownloadSendsNoEvents) {
  Release release{*parse_semver("0.6.0"), {}, {}, local_.url("/missing"), signature_};
  std::vector<json> events;
  auto bytes =
      download_update(options_, release, [&](const json& event) { events.push_back(event); });
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(bytes.error(), "Download request failed with status: 404");
  EXPECT_TRUE(events.empty());

  options_.dangerous_insecure_transport = false;
  release.url = local_.url("/ambrin-0.6.0");
  auto plain = download_update(options_, release, [](const json&) {});
  ASSERT_FALSE(plain.ok());
  EXPECT_EQ(plain.error(),
            "The update's download address must use the https scheme: " + release.url);
}

TEST_F(UpdateClientTest, InstallReplacesTheProgramFileKeepingItsPermissions) {
  ASSERT_TRUE(install_update(options_, program_).ok());
  EXPECT_EQ(read_file(executable_), program_);
  struct stat info {};
  ASSERT_EQ(::stat(executable_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0750u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 1);
}

TEST_F(UpdateClientTest, AFailedInstallLeavesNothingBehind) {
  // Renaming a file over a folder that is not empty fails, whoever runs the test.
  options_.executable = folder_ / "taken";
  std::filesystem::create_directory(options_.executable);
  std::ofstream(options_.executable / "inside") << "x";
  auto installed = install_update(options_, program_);
  ASSERT_FALSE(installed.ok());
  EXPECT_TRUE(
      installed.error().starts_with("cannot replace " + options_.executable.string() + ": "))
      << installed.error();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 2);

  options_.executable = folder_ / "missing" / "ambrin";
  installed = install_update(options_, program_);
  ASSERT_FALSE(installed.ok());
  EXPECT_TRUE(
      installed.error().starts_with("cannot create a file beside " + options_.executable.string()));
}

}  // namespace
}  // namespace ambrin::shell::updater
