/*
 * Takes the updater through its three steps against a local server: checking the manifest,
 * downloading the program and installing it. The check gives a release, which the download fetches
 * and verifies by signature while reporting events; the install unpacks the bytes into a new tree
 * under `releases` and moves the link `current` to it. The fixture provides the options, manifest,
 * server, signer and install folder, and tests change these before a call. Much of the file covers
 * failures, which must leave the installed program as it was.
 */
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
  // The outer layer is success or error, the inner one whether there is an update at all, hence
  // two dereferences.
  const auto& offered = **update;
  EXPECT_EQ(offered.release.version.text(), "0.6.0");
  EXPECT_EQ(offered.current_version, "0.5.1");
  // The whole manifest is handed on unchanged, beside the parsed release.
  EXPECT_EQ(offered.raw_json, manifest_);
  EXPECT_EQ(offered.release.url, local_.url("/ambrin-0.6.0"));
  EXPECT_EQ(accept_seen_, "application/json");
}

TEST_F(UpdateClientTest, OffersNothingForTheSameOrAnOlderVersionOrNoContent) {
  // Lists only a platform that is not this one. With a version that is not newer, the answer must
  // still be no update and not the error about a missing platform.
  const json elsewhere = {
      {"windows-x86_64", {{"url", "https://example.com/a"}, {"signature", "s"}}}};
  // A prerelease ranks below its release, so 0.5.1-rc.1 is older than the running 0.5.1.
  for (const char* version : {"0.5.1", "0.5.0", "0.5.1-rc.1"}) {
    for (const json& platforms : {manifest_["platforms"], elsewhere}) {
      manifest_["version"] = version;
      manifest_["platforms"] = platforms;
      auto update = check_for_update(options_);
      ASSERT_TRUE(update.ok()) << version << " " << platforms << ": " << update.error();
      EXPECT_FALSE(update->has_value()) << version;
    }
  }
  // Status 204 means the server has nothing to offer, which is a success without an update.
  manifest_status_ = 204;
  auto no_content = check_for_update(options_);
  ASSERT_TRUE(no_content.ok()) << no_content.error();
  EXPECT_FALSE(no_content->has_value());
}

TEST_F(UpdateClientTest, TriesTheNextEndpointAfterOneThatFails) {
  // The failing address goes to the front, so the working endpoint is reached only if the check
  // carries on after an error.
  options_.endpoints.insert(options_.endpoints.begin(), "http://127.0.0.1:1/latest.json");
  auto update = check_for_update(options_);
  ASSERT_TRUE(update.ok()) << update.error();
  EXPECT_TRUE(update->has_value());
}

TEST_F(UpdateClientTest, ReportsWhyACheckFailed) {
  struct Case {
    const char* name;
    // Changes the fixture just before the check. The expected texts are built earlier, along with
    // the table, so they do not see these changes.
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
  // Copies of the untouched state; each round starts from them, so one case's change cannot cause
  // the next one's error.
  const auto manifest = manifest_;
  const auto options = options_;
  for (const auto& c : cases) {
    manifest_ = manifest;
    // Drops the text that the `not JSON` case puts in, so later cases are not answered with it.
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

  // The least possible is one start, one piece of progress and one finish.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), json({{"event", "Started"}, {"data", {{"contentLength", size_}}}}));
  EXPECT_EQ(events.back(), json::parse(R"({"event": "Finished"})"));
  std::size_t received = 0;
  // Skips the first and last events; with three events only index 1 is visited. Each `chunkLength`
  // is the size of one piece, not a running total, so the sum must equal the full size.
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    ASSERT_EQ(events[i]["event"], "Progress");
    received += events[i]["data"]["chunkLength"].get<std::size_t>();
  }
  EXPECT_EQ(received, size_);
}

TEST_F(UpdateClientTest, ABadSignatureFailsTheDownloadAfterFinished) {
  auto update = check_for_update(options_);
  ASSERT_TRUE(update.ok() && update->has_value());
  auto release = (*update)->release;
  // A proper signature from the right key, but over other bytes, so the download fails because the
  // content does not match.
  release.signature = signer_.signature_base64(program_ + "tampered");
  std::vector<json> events;
  auto bytes =
      download_update(options_, release, [&](const json& event) { events.push_back(event); });
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(bytes.error(),
            "signature verification failed: the update does not match its signature");
  // `Finished` says that the transfer has ended, not that the update was verified. Only the
  // returned result tells that.
  EXPECT_EQ(events.back(), json::parse(R"({"event": "Finished"})"));

  // The other way round: the release is unchanged, but the configured public key belongs to
  // another signer.
  testing::MinisignSigner other;
  options_.pubkey = other.public_key_base64();
  EXPECT_FALSE(download_update(options_, (*update)->release, [](const json&) {}).ok());
}

TEST_F(UpdateClientTest, AFailedDownloadSendsNoEvents) {
  // The address answers 404, and the status is judged before `Started` is sent, so a listener
  // hears nothing.
  Release release{*parse_semver("0.6.0"), {}, {}, local_.url("/missing"), signature_};
  std::vector<json> events;
  auto bytes =
      download_update(options_, release, [&](const json& event) { events.push_back(event); });
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(bytes.error(), "Download request failed with status: 404");
  EXPECT_TRUE(events.empty());

  // The download address gets its own https check, apart from that of the endpoint, because it
  // comes from the manifest.
  options_.dangerous_insecure_transport = false;
  release.url = local_.url("/ambrin-0.6.0");
  auto plain = download_update(options_, release, [](const json&) {});
  ASSERT_FALSE(plain.ok());
  EXPECT_EQ(plain.error(),
            "The update's download address must use the https scheme: " + release.url);
}

TEST_F(UpdateClientTest, ADownloadWithoutEndOrThatStallsFails) {
  // 1 << 20 is 1048576, the number in the expected error. The endless answer runs into this limit,
  // the stalled one into the one-second limit below.
  options_.max_download_bytes = 1 << 20;
  options_.stall_limit = std::chrono::seconds(1);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/endless", "longer than 1048576 bytes"},
      {"/stalled", "Operation too slow"},
  };
  for (const auto& [path, error] : cases) {
    Release release{*parse_semver("0.6.0"), {}, {}, local_.url(path), signature_};
    std::vector<json> events;
    auto bytes =
        download_update(options_, release, [&](const json& event) { events.push_back(event); });
    ASSERT_FALSE(bytes.ok()) << path;
    // The message begins with the address and ends with the cause, which is looked for separately.
    EXPECT_TRUE(bytes.error().starts_with("error reading response body from url (" +
                                          local_.url(path) + "): "))
        << bytes.error();
    EXPECT_NE(bytes.error().find(error), std::string::npos) << bytes.error();
    ASSERT_FALSE(events.empty()) << path;
    EXPECT_EQ(events.front()["event"], "Started") << path;
    // Both transfers did begin, so `Started` was sent; the missing `Finished` shows a listener
    // that the transfer broke off.
    EXPECT_NE(events.back()["event"], "Finished") << path;
  }
}

TEST_F(UpdateClientTest, InstallSwitchesToTheWholeNewTreeAndKeepsTheRunningOne) {
  namespace fs = std::filesystem;
  // Stands for a tree left by an earlier install, neither running nor named by `current`.
  fs::create_directories(folder_ / "releases" / "tree.stale");
  auto installed = install_update(options_, release(), program_);
  ASSERT_TRUE(installed.ok()) << installed.error();
  // The returned path goes through the link and not through the tree's own name, so it leads to
  // the newest program after later updates too.
  EXPECT_EQ(*installed, folder_ / "current" / "ambrin");

  const fs::path tree = current_tree();
  EXPECT_EQ(tree.parent_path(), fs::canonical(folder_ / "releases"));
  // `tree.old` holds the running program, so the new version must get a folder of its own.
  EXPECT_NE(tree.filename(), "tree.old");
  EXPECT_EQ(read_file(tree / "ambrin"), program_script("0.6.0"));
  EXPECT_EQ(fs::status(tree / "ambrin").permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(read_file(tree / "resources" / "versions.json"), R"({"gateway": "0.2.0"})");
  // The link is unpacked as a relative link, so it still resolves inside the tree; reading through
  // it below gives the target's content.
  EXPECT_EQ(fs::read_symlink(tree / "resources" / "node" / "bin" / "npm"), "../lib/npm-cli.js");
  EXPECT_EQ(read_file(tree / "resources" / "node" / "bin" / "npm"), "npm");
  EXPECT_TRUE(fs::is_symlink(folder_ / "current"));
  // No leftover of the switch may remain beside `current`.
  EXPECT_FALSE(fs::exists(folder_ / "current.new"));

  // The running tree stays as it was; other trees go.
  EXPECT_EQ(read_file(executable_), "old program");
  EXPECT_FALSE(fs::exists(folder_ / "releases" / "tree.stale"));
  // Two trees are left: the running one and the new one.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "releases"), {}), 2);

  // Further updates while the same program runs keep the tree `current` named before each
  // and replace those older than that.
  ASSERT_TRUE(install_update(options_, release(), program_).ok());
  const fs::path second = current_tree();
  EXPECT_TRUE(fs::exists(tree));
  // Three trees now: the running `tree.old`, the first update, which `current` named until this
  // install, and the second.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "releases"), {}), 3);
  auto third = install_update(options_, release(), program_);
  ASSERT_TRUE(third.ok()) << third.error();
  // The third install keeps `tree.old` and `second` and removes the first update's tree, so the
  // number stays at three and does not grow with each update.
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_TRUE(fs::exists(second / "ambrin"));
  EXPECT_EQ(read_file(folder_ / "current" / "ambrin"), program_script("0.6.0"));
  EXPECT_EQ(read_file(executable_), "old program");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "releases"), {}), 3);
}

TEST_F(UpdateClientTest, AFailedInstallLeavesTheInstalledProgramAsItWas) {
  namespace fs = std::filesystem;
  // Packs the normal tree without one entry, to show which files an update must hold.
  auto without = [](const std::string& path) {
    auto entries = new_tree();
    std::erase_if(entries, [&](const testing::ArchiveEntry& e) { return e.path == path; });
    return testing::tar_gz(entries);
  };
  // The extra entry goes at the end. When its path is already in the tree, the later entry
  // replaces the earlier one on unpacking, which is how the cases below swap the program.
  auto with = [](testing::ArchiveEntry extra) {
    auto entries = new_tree();
    entries.push_back(std::move(extra));
    return testing::tar_gz(entries);
  };
  // Each case has a name, the archive and the start of the expected error. They fail at different
  // stages: unpacking, looking for the needed files, and asking the unpacked program for its
  // version, which must equal the announced 0.6.0 and may not even be newer.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"not an archive", "old program", "cannot unpack the update: "},
      {"cut short", program_.substr(0, program_.size() / 2), "cannot unpack the update: "},
      {"no executable", without("ambrin-0.6.0/ambrin"),
       "the update does not hold the program ambrin and its resources"},
      {"no versions", without("ambrin-0.6.0/resources/versions.json"),
       "the update does not hold the program ambrin and its resources"},
      {"not executable", with({"ambrin-0.6.0/ambrin", "plain", 0644, {}}),
       "the update does not hold the program ambrin and its resources"},
      {"an older version", with({"ambrin-0.6.0/ambrin", program_script("0.5.0"), 0755, {}}),
       "the update holds version 0.5.0 of the program, not 0.6.0 as announced"},
      {"a newer version", with({"ambrin-0.6.0/ambrin", program_script("0.7.0"), 0755, {}}),
       "the update holds version 0.7.0 of the program, not 0.6.0 as announced"},
      {"no version told", with({"ambrin-0.6.0/ambrin", "#!/bin/sh\nexit 3\n", 0755, {}}),
       "the update's program cannot be checked: "},
      {"escapes its folder", with({"ambrin-0.6.0/../../escaped", "x", 0644, {}}),
       "cannot unpack the update: the entry `ambrin-0.6.0/../../escaped` lies outside its folder"},
      {"absolute path", with({"/tmp/ambrin-escaped", "x", 0644, {}}),
       "cannot unpack the update: the entry `/tmp/ambrin-escaped` lies outside its folder"},
  };
  for (const auto& [name, archive, error] : cases) {
    auto installed = install_update(options_, release(), archive);
    ASSERT_FALSE(installed.ok()) << name;
    // Only the start is compared, because some messages go on with a cause that varies.
    EXPECT_TRUE(installed.error().starts_with(error)) << name << ": " << installed.error();
    // `current` still names the old tree, and the single entry in `releases` shows that the partly
    // unpacked one was removed.
    EXPECT_EQ(fs::read_symlink(folder_ / "current"), "releases/tree.old") << name;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "releases"), {}), 1) << name;
    EXPECT_EQ(read_file(executable_), "old program") << name;
    EXPECT_FALSE(fs::exists(folder_ / "escaped")) << name;
  }
}

TEST_F(UpdateClientTest, OnlyAProgramInstalledFromItsPackageUpdatesItself) {
  namespace fs = std::filesystem;
  // A program outside `releases`, as a local build would be, although a valid `current` lies
  // beside its folder.
  fs::create_directories(folder_ / "build");
  std::ofstream(folder_ / "build" / "ambrin") << "built program";
  options_.executable = folder_ / "build" / "ambrin";
  auto installed = install_update(options_, release(), program_);
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error(), "the program in " + fs::canonical(folder_ / "build").string() +
                                   " was not installed from its package and cannot update itself");
  EXPECT_EQ(read_file(folder_ / "build" / "ambrin"), "built program");
  // The refusal leaves no new tree behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "releases"), {}), 1);

  // The reverse case: the program lies in its installed tree, but there is no link to switch, so
  // the install is refused as well.
  fs::remove(folder_ / "current");
  options_.executable = executable_;
  EXPECT_FALSE(install_update(options_, release(), program_).ok()) << "no link `current`";
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "releases"), {}), 1);
}

}  // namespace
}  // namespace ambrin::shell::updater
