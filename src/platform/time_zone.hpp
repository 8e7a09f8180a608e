#pragma once

#include <filesystem>
#include <string>

#include "util/result.hpp"

namespace ambrin::platform {

// The machine's IANA time-zone name ("Europe/Berlin"): the target of
// <root>/etc/localtime below "zoneinfo/", else the first line of
// <root>/etc/timezone.
Result<std::string> time_zone_name(const std::filesystem::path& root = "/");

}  // namespace ambrin::platform
