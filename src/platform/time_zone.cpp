/*
 * Takes the zone name from the target of the localtime link and turns to the text of etc/timezone
 * when the link gives none. Neither name is checked against a list of zones.
 */
#include "platform/time_zone.hpp"

#include <system_error>

#include "platform/file_read.hpp"
#include "util/text.hpp"

namespace ambrin::platform {
namespace {

std::optional<std::string> from_localtime_link(const std::filesystem::path& link) {
  std::error_code ec;
  // Fails as well when etc/localtime is a regular file and no link, which leads the caller to
  // etc/timezone.
  const auto target = std::filesystem::read_symlink(link, ec);
  if (ec) return std::nullopt;
  std::string text = target.generic_string();
  constexpr std::string_view kMarker = "zoneinfo/";
  const auto at = text.find(kMarker);
  if (at == std::string::npos) return std::nullopt;
  std::string name = text.substr(at + kMarker.size());
  // The same zones again under the tzdata variants' folders.
  for (std::string_view variant : {"posix/", "right/"}) {
    // "/usr/share/zoneinfo/posix/Europe/Berlin" was cut to "posix/Europe/Berlin" above and becomes
    // "Europe/Berlin" here.
    if (name.starts_with(variant)) name.erase(0, variant.size());
  }
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace

Result<std::string> time_zone_name(const std::filesystem::path& root) {
  // The paths below `root` have no leading slash: appending an absolute path would replace `root`.
  if (auto name = from_localtime_link(root / "etc/localtime")) return *name;
  if (const auto text = read_whole_file(root / "etc/timezone")) {
    // Without a newline find gives npos, and substr then takes the whole text.
    const auto name = trim_ascii_whitespace(std::string_view(*text).substr(0, text->find('\n')));
    if (!name.empty()) return std::string(name);
  }
  return err("no time zone found in /etc/localtime or /etc/timezone");
}

}  // namespace ambrin::platform
