/*
 * Carries an update through three calls: the check finds a newer release, the download fetches and
 * verifies its archive, and the install puts that archive in place. The release found by the check
 * feeds both later calls, and the bytes answered by the download feed the install. The install
 * does not look at the signature again, so it must be given bytes that passed the download's
 * verification.
 */
#include "shell/updater/update_client.hpp"

#include <charconv>

#include "platform/http_client.hpp"
#include "shell/updater/minisign.hpp"
#include "shell/updater/program_tree.hpp"

namespace ambrin::shell::updater {
namespace {

// The answer when no endpoint left a more specific error, for instance when each replied with a
// status such as 404.
constexpr const char* kReleaseNotFound = "Could not fetch a valid release JSON from the remote";
constexpr std::uint64_t kMaxManifestBytes = 1 << 20;

bool allowed_address(const UpdaterOptions& options, const std::string& url) {
  return url.starts_with("https://") ||
         (options.dangerous_insecure_transport && url.starts_with("http://"));
}

bool success(long status) {
  return status >= 200 && status < 300;
}

// The value must be a number to its last character: "120" is taken, "120 bytes" is passed over.
// Without a usable header the size stays unknown and the download still goes on.
std::optional<std::uint64_t> content_length(const http::Headers& headers) {
  for (const auto& [name, value] : headers) {
    if (name != "content-length") continue;
    std::uint64_t length = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    if (error == std::errc() && end == value.data() + value.size()) return length;
  }
  return std::nullopt;
}

}  // namespace

Result<std::optional<AvailableUpdate>> check_for_update(const UpdaterOptions& options) {
  if (options.endpoints.empty()) return err("Updater does not have any endpoints set.");
  // Every address is examined before the first request, so one refused address fails the check
  // even if an earlier endpoint would have answered.
  for (const auto& endpoint : options.endpoints) {
    if (!allowed_address(options, endpoint)) {
      return err("The updater endpoint must use the https scheme: " + endpoint);
    }
  }
  auto current = parse_semver(options.current_version);
  if (!current) return current.error_value();
  // A program that was not installed as a tree skips the cleanup and still checks for updates.
  if (auto program = find_installed_program(options.executable)) tidy_releases(*program);

  // Holds the latest failure with a message; an endpoint that answers with an unsuccessful status
  // leaves it as it was.
  std::optional<std::string> last_error;
  for (const auto& endpoint : options.endpoints) {
    http::Request request{"GET", endpoint, {{"Accept", "application/json"}}, {}};
    request.ca_file = options.ca_file;
    request.stall_limit = options.stall_limit;
    request.max_body_bytes = kMaxManifestBytes;
    auto response = http::send(request);
    if (!response) {
      last_error = response.error();
      continue;
    }
    // Comes before the general status test, because 204 also counts as success and its empty body
    // would then fail as JSON.
    if (response->status == 204) return std::optional<AvailableUpdate>();
    if (!success(response->status)) continue;
    // The last argument turns exceptions off, so malformed text yields a discarded value instead
    // of a throw.
    auto manifest = nlohmann::json::parse(response->body, nullptr, false);
    if (manifest.is_discarded()) {
      last_error = "invalid release manifest: the answer of " + endpoint + " is not JSON";
      continue;
    }
    auto version = read_release_version(manifest);
    if (!version) {
      last_error = version.error();
      continue;
    }
    // An equal or older version ends the search: later endpoints are not asked, even if they offer
    // something newer.
    if (compare(*version, *current) <= 0) return std::optional<AvailableUpdate>();
    auto release = read_release(manifest, release_target());
    if (!release) {
      last_error = release.error();
      continue;
    }
    return std::optional<AvailableUpdate>(
        AvailableUpdate{std::move(*release), options.current_version, std::move(manifest)});
  }
  return err(last_error.value_or(kReleaseNotFound));
}

Result<std::string> download_update(const UpdaterOptions& options, const Release& release,
                                    const DownloadEvents& events) {
  if (!allowed_address(options, release.url)) {
    return err("The update's download address must use the https scheme: " + release.url);
  }
  bool started = false;
  http::Request request{"GET", release.url, {{"Accept", "application/octet-stream"}}, {}};
  request.ca_file = options.ca_file;
  request.stall_limit = options.stall_limit;
  request.max_body_bytes = options.max_download_bytes;
  // Chunks of an unsuccessful answer raise no events, so an error page does not show up as
  // download progress.
  auto response = http::send(request, [&](const http::Response& head, std::string_view chunk) {
    if (!success(head.status)) return;
    if (!started) {
      started = true;
      nlohmann::json data = nlohmann::json::object();
      if (auto length = content_length(head.headers)) data["contentLength"] = *length;
      events({{"event", "Started"}, {"data", data}});
    }
    events({{"event", "Progress"}, {"data", {{"chunkLength", chunk.size()}}}});
  });
  if (!response) return response.error_value();
  if (!success(response->status)) {
    return err("Download request failed with status: " + std::to_string(response->status));
  }
  // Marks the end of the transfer, not of the verification; an error can still follow this event.
  events({{"event", "Finished"}});
  if (auto verified = verify_release(options.pubkey, release.signature, response->body);
      !verified) {
    return verified.error_value();
  }
  // The body is a member of `response`, so without the explicit move the whole archive would be
  // copied.
  return std::move(response->body);
}

Result<std::filesystem::path> install_update(const UpdaterOptions& options, const Release& release,
                                             std::string_view archive) {
  auto program = find_installed_program(options.executable);
  if (!program) return program.error_value();
  // The release's version goes along as the one the unpacked program must report before the
  // switch.
  return install_program_tree(*program, archive, {release.version, options.version_time_limit});
}

}  // namespace ambrin::shell::updater
