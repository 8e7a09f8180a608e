#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/updater/release_manifest.hpp"
#include "util/result.hpp"

namespace ambrin::shell::updater {

struct UpdaterOptions {
  std::vector<std::string> endpoints;  // release manifests, tried in order
  std::string pubkey;                  // Base64 of the minisign public-key file
  std::string current_version;         // the running program's version
  std::string ca_file;                 // certificates to trust; empty: the system's
  // The running program's file; its tree is what an install replaces.
  std::filesystem::path executable;
  // Also accepts plain-HTTP addresses; off in the program, where only https is allowed.
  bool dangerous_insecure_transport = false;
  // A download larger than this fails; far above the size of a release.
  std::uint64_t max_download_bytes = 512ull << 20;
  // A check or download that receives nothing for this long fails.
  std::chrono::seconds stall_limit{30};
  // How long the new program may take to report its version before it is installed.
  std::chrono::milliseconds version_time_limit{std::chrono::seconds(30)};
};

// A newer release than the running program, with the manifest as received.
struct AvailableUpdate {
  Release release;
  std::string current_version;
  nlohmann::json raw_json;
};

// Asks the endpoints in order for their release manifest; answers nothing when the first
// usable one offers no newer version (or answers 204 No Content). Only a newer release
// needs an entry for this platform. First removes what killed installs left behind.
Result<std::optional<AvailableUpdate>> check_for_update(const UpdaterOptions& options);

// Receives the download events {"event": "Started" | "Progress" | "Finished", "data"?}.
using DownloadEvents = std::function<void(const nlohmann::json& event)>;

// Downloads the release's file, reporting "Started" (with "contentLength" when the size
// is known) before the first chunk, "Progress" ("chunkLength") per chunk and "Finished"
// after the last; answers the bytes only once their signature has been verified
// against the public key.
Result<std::string> download_update(const UpdaterOptions& options, const Release& release,
                                    const DownloadEvents& events);

// Installs a verified update archive of `release` in place of the whole installed program
// tree (see program_tree.hpp); answers the executable that starts the new program.
Result<std::filesystem::path> install_update(const UpdaterOptions& options, const Release& release,
                                             std::string_view archive);

}  // namespace ambrin::shell::updater
