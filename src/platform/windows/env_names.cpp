/*
 * Orders two names byte by byte with ASCII letters folded to upper case; when one name is the
 * start of the other, the shorter comes first.
 */
#include "platform/windows/env_names.hpp"

#include <algorithm>

namespace ambrin::platform::windows {

int compare_env_names(std::string_view a, std::string_view b) {
  auto upper = [](char c) -> unsigned char {
    const auto u = static_cast<unsigned char>(c);
    // Folding up, not down, decides where '_' (0x5F) sorts: "a_" comes after "ab", as 'B' is 0x42.
    return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 'a' + 'A') : u;
  };
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = upper(a[i]);
    const auto cb = upper(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace ambrin::platform::windows
