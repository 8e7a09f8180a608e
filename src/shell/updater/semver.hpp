#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace ambrin::shell::updater {

// A semantic version (semver.org 2.0.0). Build metadata is kept for display only and
// takes no part in precedence.
struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;  // dot-separated pre-release identifiers
  std::string build;

  std::string text() const;
};

// Reads "MAJOR.MINOR.PATCH[-PRE][+BUILD]"; a release manifest may put a "v" before it.
Result<SemVer> parse_semver(std::string_view text);

// Precedence: negative, zero or positive as `a` is lower than, equal to or higher than `b`.
int compare(const SemVer& a, const SemVer& b);

}  // namespace ambrin::shell::updater
