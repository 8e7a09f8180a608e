#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/app_paths.hpp"
#include "platform/background.hpp"
#include "platform/http_client.hpp"
#include "util/result.hpp"

namespace ambrin::manifest {

// Where the catalogue comes from and the fixed texts around the signed time.
// Agreed with the maker's web service; set when the program is built.
struct CatalogueSettings {
  std::string base_url;  // scheme and host, no trailing slash
  std::string sign_prefix;
  std::string sign_suffix;
};

// The values given to the build.
CatalogueSettings built_in_catalogue_settings();

// Everything the refresh task works with; owned by the task alone.
struct CatalogueRefresh {
  std::filesystem::path cache_file;
  CatalogueSettings settings;
  // One client for every request of every cycle, so its connections are reused.
  std::shared_ptr<http::Client> client = std::make_shared<http::Client>();
};

// app-data/.cache/servers.json
std::filesystem::path catalogue_cache_path(const AppPaths& paths);

// Makes the cache folder and starts `refresh_catalogue` through `spawn`; returns
// without waiting for any request. Fails when the cache folder cannot be made.
Result<void> init_catalogue(const AppPaths& paths, CatalogueSettings settings, const Spawn& spawn,
                            LoopTiming timing);

// One cycle: signed fetch of the catalogue into the cache file. Problems are logged, never
// returned.
void refresh_catalogue_once(const CatalogueRefresh& refresh,
                            const std::function<std::chrono::system_clock::time_point()>& now);

// The pause after each cycle: 300 to 359 whole minutes.
std::chrono::seconds catalogue_refresh_interval(const LoopTiming& timing);

// Cycles and pauses until `timing.sleep` answers false (never, in the program).
void refresh_catalogue(const CatalogueRefresh& refresh, const LoopTiming& timing);

// The cache file's text, or "{}" when it is absent or not UTF-8.
std::string read_catalogue_cache(const AppPaths& paths);

}  // namespace ambrin::manifest
