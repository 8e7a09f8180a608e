#include "shell/updater/release_manifest.hpp"

#include <gtest/gtest.h>

namespace ambrin::shell::updater {
namespace {

using nlohmann::json;

TEST(ReleaseManifest, ReadsThisPlatformsEntry) {
  const auto manifest = json::parse(R"({
    "version": "v0.6.0", "notes": "Fixes", "pub_date": "2025-06-01T10:00:00Z",
    "platforms": {
      "windows-x86_64": {"url": "https://example.test/a.msi", "signature": "c2ln"},
      "linux-x86_64": {"url": "https://example.test/ambrin", "signature": "U0lH"}
    }})");
  auto release = read_release(manifest, "linux-x86_64");
  ASSERT_TRUE(release.ok()) << release.error();
  EXPECT_EQ(release->version.text(), "0.6.0");
  EXPECT_EQ(release->notes, "Fixes");
  EXPECT_EQ(release->pub_date, "2025-06-01T10:00:00Z");
  EXPECT_EQ(release->url, "https://example.test/ambrin");
  EXPECT_EQ(release->signature, "U0lH");
}

TEST(ReleaseManifest, ReadsAManifestForOnePlatform) {
  auto release = read_release(
      json::parse(
          R"({"version": "1.0.0", "url": "https://example.test/x", "signature": "s", "notes": null})"),
      "linux-x86_64");
  ASSERT_TRUE(release.ok()) << release.error();
  EXPECT_EQ(release->url, "https://example.test/x");
  EXPECT_FALSE(release->notes.has_value());
  EXPECT_FALSE(release->pub_date.has_value());
}

TEST(ReleaseManifest, NamesWhatIsWrong) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {R"([])", "invalid release manifest: not a JSON object"},
      {R"({"url": "u", "signature": "s"})", "invalid release manifest: missing field `version`"},
      {R"({"version": "one", "url": "u", "signature": "s"})", "invalid version: \"one\""},
      {R"({"version": "1.0.0", "signature": "s"})",
       "invalid release manifest: missing field `url`"},
      {R"({"version": "1.0.0", "url": "u", "signature": 5})",
       "invalid release manifest: `signature` is not a string"},
      {R"({"version": "1.0.0", "url": "u", "signature": "s", "notes": 1})",
       "invalid release manifest: `notes` is not a string"},
      {R"({"version": "1.0.0", "platforms": {"darwin-aarch64": {"url": "u", "signature": "s"}}})",
       "the platform `linux-x86_64` was not found on the response `platforms` object"},
      {R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"url": "u"}}})",
       "invalid release manifest: missing field `signature` of platform `linux-x86_64`"},
  };
  for (const auto& [text, error] : cases) {
    auto release = read_release(json::parse(text), "linux-x86_64");
    ASSERT_FALSE(release.ok()) << text;
    EXPECT_EQ(release.error(), error) << text;
  }
}

}  // namespace
}  // namespace ambrin::shell::updater
