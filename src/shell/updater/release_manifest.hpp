#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "shell/updater/semver.hpp"
#include "util/result.hpp"

namespace ambrin::shell::updater {

// What the release endpoint offers for this platform.
struct Release {
  SemVer version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;        // where the update's file is downloaded from
  std::string signature;  // Base64 of the file's minisign signature file
};

// The platform key of this build in a manifest's "platforms", e.g. "linux-x86_64".
std::string release_target();

// The version a release manifest announces, read alone.
Result<SemVer> read_release_version(const nlohmann::json& manifest);

// Reads a release manifest: {"version", "notes"?, "pub_date"?, and either "url" and
// "signature", or "platforms" mapping platform keys to {"url", "signature"}}.
Result<Release> read_release(const nlohmann::json& manifest, std::string_view target);

}  // namespace ambrin::shell::updater
