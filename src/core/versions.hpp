#pragma once

#include <string>
#include <string_view>

#include "core/json_read.hpp"
#include "platform/app_paths.hpp"
#include "util/result.hpp"

namespace ambrin {

// The versions of the delivered runtimes and gateway package, from
// `resources/versions.json`. The texts are used exactly as written.
struct Versions {
  std::string uv;
  std::string node;
  std::string gateway;

  static constexpr std::string_view json_name = "Versions";
  static constexpr auto json_fields() {
    using T = Versions;
    return std::tuple{json_read::required("uv", &T::uv), json_read::required("node", &T::node),
                      json_read::required("gateway", &T::gateway)};
  }
  bool operator==(const Versions&) const = default;
};

// Reads the file anew on every call, so a changed file takes effect at once.
// Fails with "Failed to read versions.json: <cause>" or
// "Failed to parse versions.json: <cause> at line L column C".
Result<Versions> read_versions(const AppPaths& paths);

// The parse step alone, for text already read.
Result<Versions> parse_versions(std::string_view text);

}  // namespace ambrin
