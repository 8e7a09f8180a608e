/*
 * Turns a parsed JSON manifest into a Release, handing back the first failed check as the error.
 * The version can be read alone, so that a caller can compare it before demanding an entry for its
 * platform; the full read starts with that same version step.
 */
#include "shell/updater/release_manifest.hpp"

namespace ambrin::shell::updater {
namespace {

// `where` is appended to the message and tells a field missing inside a platform entry from one
// missing at the top level.
Result<std::string> text_member(const nlohmann::json& object, const char* key,
                                const std::string& where) {
  auto it = object.find(key);
  if (it == object.end())
    return err("invalid release manifest: missing field `" + std::string(key) + "`" + where);
  if (!it->is_string())
    return err("invalid release manifest: `" + std::string(key) + "` is not a string" + where);
  return it->get<std::string>();
}

// An absent field and a JSON null both succeed with an empty optional; a value of another type,
// such as a number, is an error.
Result<std::optional<std::string>> optional_text(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string())
    return err("invalid release manifest: `" + std::string(key) + "` is not a string");
  return std::optional<std::string>(it->get<std::string>());
}

}  // namespace

// Settled at compile time, so a 32-bit x86 build answers "linux-i686" even on a 64-bit machine.
std::string release_target() {
#if defined(__x86_64__)
  constexpr const char* arch = "x86_64";
#elif defined(__aarch64__)
  constexpr const char* arch = "aarch64";
#elif defined(__i386__)
  constexpr const char* arch = "i686";
#elif defined(__arm__)
  constexpr const char* arch = "armv7";
#else
#error "unsupported architecture for the updater"
#endif
  return std::string("linux-") + arch;
}

Result<SemVer> read_release_version(const nlohmann::json& manifest) {
  // Without this check a JSON array would be reported as lacking `version`, because a lookup in a
  // non-object finds nothing.
  if (!manifest.is_object()) return err("invalid release manifest: not a JSON object");
  auto version_text = text_member(manifest, "version", "");
  if (!version_text) return version_text.error_value();
  return parse_semver(*version_text);
}

Result<Release> read_release(const nlohmann::json& manifest, std::string_view target) {
  auto version = read_release_version(manifest);
  if (!version) return version.error_value();
  auto notes = optional_text(manifest, "notes");
  if (!notes) return notes.error_value();
  auto pub_date = optional_text(manifest, "pub_date");
  if (!pub_date) return pub_date.error_value();

  // Starts at the manifest itself, so the flat form and the `platforms` form share the reads of
  // `url` and `signature` below. Once `platforms` is present a top-level `url` is ignored, even
  // when this target has no entry.
  const nlohmann::json* platform = &manifest;
  std::string where;
  if (auto platforms = manifest.find("platforms"); platforms != manifest.end()) {
    if (!platforms->is_object())
      return err("invalid release manifest: `platforms` is not an object");
    auto entry = platforms->find(std::string(target));
    if (entry == platforms->end() || !entry->is_object()) {
      return err("the platform `" + std::string(target) +
                 "` was not found on the response `platforms` object");
    }
    // Points into the caller's manifest, which outlives the call; the strings read from it are
    // copies.
    platform = &*entry;
    where = " of platform `" + std::string(target) + "`";
  }
  auto url = text_member(*platform, "url", where);
  if (!url) return url.error_value();
  auto signature = text_member(*platform, "signature", where);
  if (!signature) return signature.error_value();
  return Release{std::move(*version), std::move(*notes), std::move(*pub_date), std::move(*url),
                 std::move(*signature)};
}

}  // namespace ambrin::shell::updater
