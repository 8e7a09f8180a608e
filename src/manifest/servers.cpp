/*
 * Keeps a copy of the server catalogue on disk and hands its text to readers. `init_catalogue`
 * makes the folder and spawns the refresh loop. Each cycle fetches the release manifest, takes the
 * signature string in it as HMAC key, signs the current time and sends the result as bearer token
 * with the catalogue request. The refresh and the readers share only the cache file, so a cycle
 * that fails before writing leaves the previous copy in use.
 */
#include "manifest/servers.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

#include "platform/digest.hpp"
#include "platform/file_read.hpp"
#include "platform/file_write.hpp"
#include "platform/log.hpp"
#include "util/utf8.hpp"

namespace ambrin::manifest {
namespace {

constexpr char kSignaturePointer[] = "/platforms/darwin-aarch64/signature";

std::shared_ptr<spdlog::logger> logger() {
  return log::get("ambrin_client_lib::manifest::servers");
}

// The signing key published in the release manifest, if the body carries one.
std::optional<std::string> signing_key(const std::string& manifest_body) {
  // The `false` turns exceptions off: malformed text gives a discarded value instead of a throw.
  auto document = nlohmann::json::parse(manifest_body, nullptr, false);
  if (document.is_discarded()) return std::nullopt;
  const nlohmann::json::json_pointer pointer(kSignaturePointer);
  // `at` throws on a missing path, so the path is tested first.
  if (!document.contains(pointer)) return std::nullopt;
  const auto& value = document.at(pointer);
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

}  // namespace

CatalogueSettings built_in_catalogue_settings() {
  return CatalogueSettings{AMBRIN_SERVICE_URL, AMBRIN_SIGN_PREFIX, AMBRIN_SIGN_SUFFIX};
}

std::filesystem::path catalogue_cache_path(const AppPaths& paths) {
  return paths.app_data() / ".cache" / "servers.json";
}

Result<void> init_catalogue(const AppPaths& paths, CatalogueSettings settings, const Spawn& spawn,
                            LoopTiming timing) {
  auto cache_file = catalogue_cache_path(paths);
  std::error_code error;
  std::filesystem::create_directories(cache_file.parent_path(), error);
  // The error code decides, not the return value: `create_directories` also returns false when the
  // folder already exists.
  if (error) {
    return err("cannot create the cache folder " + cache_file.parent_path().string() + ": " +
               error.message());
  }
  // The task owns its path, settings and timing, so nothing of the caller needs to outlive this
  // call.
  spawn([refresh = CatalogueRefresh{std::move(cache_file), std::move(settings)},
         timing = std::move(timing)] { refresh_catalogue(refresh, timing); });
  return {};
}

void refresh_catalogue_once(const CatalogueRefresh& refresh,
                            const std::function<std::chrono::system_clock::time_point()>& now) {
  const auto& settings = refresh.settings;
  auto& client = *refresh.client;
  auto manifest = client.send({.url = settings.base_url + "/latest.json"});
  if (!manifest) {
    logger()->warn("Failed to fetch servers data: {}", manifest.error());
    return;
  }
  // An unreadable manifest body, or one without a key, ends the cycle without a log line.
  if (manifest->body_error) return;
  auto key = signing_key(manifest->body);
  if (!key) return;

  auto since_epoch =
      std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch()).count();
  // A clock set before 1970 gives a negative count; cast to unsigned, -1 would become
  // 18446744073709551615.
  if (since_epoch < 0) return;
  // The query and the signed message must carry the very same digits.
  const std::string millis = std::to_string(static_cast<std::uint64_t>(since_epoch));
  // At 1,000 seconds after the epoch `millis` is "1000000": the signed message is prefix,
  // "1000000", suffix, and the query says `t=1000000`.
  auto token = hmac_sha256_hex(*key, settings.sign_prefix + millis + settings.sign_suffix);
  if (!token) {
    logger()->warn("Failed to fetch servers data: {}", token.error());
    return;
  }

  auto catalogue = client.send({.url = settings.base_url + "/api/servers?t=" + millis,
                                .headers = {{"Authorization", "Bearer " + *token}}});
  if (!catalogue) {
    logger()->warn("Failed to fetch servers data: {}", catalogue.error());
    return;
  }
  if (catalogue->body_error) {
    logger()->warn("Failed to fetch servers data: {}", *catalogue->body_error);
    return;
  }
  // Whatever the status: the page decides whether the body is a usable catalogue.
  auto written = write_file_atomically(refresh.cache_file, catalogue->body);
  if (!written) {
    logger()->warn("Failed to write servers data: {}", written.error());
    return;
  }
  logger()->info("Fetched servers data");
}

// The draw is in minutes and converts exactly to seconds: 300 gives 18,000 and 359 gives 21,540.
std::chrono::seconds catalogue_refresh_interval(const LoopTiming& timing) {
  return std::chrono::minutes(timing.uniform(300, 359));
}

void refresh_catalogue(const CatalogueRefresh& refresh, const LoopTiming& timing) {
  // The first cycle runs at once, before any pause. A failed cycle waits as long as a successful
  // one.
  do {
    refresh_catalogue_once(refresh, timing.now);
  } while (timing.sleep(catalogue_refresh_interval(timing)));
}

std::string read_catalogue_cache(const AppPaths& paths) {
  const auto path = catalogue_cache_path(paths);
  std::error_code error;
  // With the error code this does not throw; a folder at that path counts as absent too.
  if (!std::filesystem::is_regular_file(path, error)) return "{}";
  auto text = read_whole_file(path);
  // The text becomes a JSON string in the command's answer, and JSON strings have to be UTF-8.
  if (!text || !utf8::is_valid(*text)) return "{}";
  return std::move(*text);
}

}  // namespace ambrin::manifest
