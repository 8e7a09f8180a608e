/*
 * Parses, prints and orders semantic versions. Parsing peels the text from its end: build metadata
 * after the first '+', then the pre-release after the first '-', then exactly three numbers.
 * Taking the build off first keeps a hyphen inside it, as in "1.0.0+a-b", from being read as the
 * start of a pre-release. The comparison relies on the parser having refused leading zeros.
 */
#include "shell/updater/semver.hpp"

#include <algorithm>
#include <charconv>

namespace ambrin::shell::updater {
namespace {

bool is_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// A numeric part: digits without a leading zero, within 64 bits.
bool read_number(std::string_view text, std::uint64_t& number) {
  if (!is_digits(text) || (text.size() > 1 && text[0] == '0')) return false;
  // A value beyond 64 bits, such as 18446744073709551616, sets an error here and is refused.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

// Keeps empty parts, which is how callers notice stray dots: "1..2" gives "1", "" and "2", and an
// empty text gives one empty part. The parts are views into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// Two numbers are compared by length and then digit by digit, so they may be of any size: "9"
// ranks below "10". A number ranks below an identifier with letters, so "1" comes before "alpha".
int compare_identifiers(const std::string& a, const std::string& b) {
  bool a_number = is_digits(a);
  bool b_number = is_digits(b);
  if (a_number && b_number) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
  }
  if (a_number != b_number) return a_number ? -1 : 1;
  return a.compare(b);
}

}  // namespace

// Pre-release {"rc", "1"} with build "5" on 1.2.0 gives "1.2.0-rc.1+5". A "v" that was parsed does
// not come back.
std::string SemVer::text() const {
  std::string out =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  for (std::size_t i = 0; i < pre.size(); ++i) out += (i == 0 ? "-" : ".") + pre[i];
  if (!build.empty()) out += "+" + build;
  return out;
}

Result<SemVer> parse_semver(std::string_view text) {
  // `text` shrinks during parsing; the copy lets the error quote the whole input.
  const std::string original(text);
  auto invalid = [&] { return err("invalid version: \"" + original + "\""); };
  if (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  SemVer version;
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    version.build = std::string(text.substr(plus + 1));
    for (auto part : split(version.build, '.')) {
      if (!is_identifier(part)) return invalid();
    }
    text = text.substr(0, plus);
  }
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    for (auto part : split(text.substr(dash + 1), '.')) {
      // Leading zeros are refused in numeric pre-release parts but allowed in the build:
      // "1.0.0-007" fails, "1.0.0+007" passes.
      if (!is_identifier(part) || (is_digits(part) && part.size() > 1 && part[0] == '0'))
        return invalid();
      version.pre.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  auto core = split(text, '.');
  if (core.size() != 3 || !read_number(core[0], version.major) ||
      !read_number(core[1], version.minor) || !read_number(core[2], version.patch)) {
    return invalid();
  }
  return version;
}

int compare(const SemVer& a, const SemVer& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  // A release ranks above its pre-releases.
  if (a.pre.empty() || b.pre.empty())
    return a.pre.empty() == b.pre.empty() ? 0 : (a.pre.empty() ? 1 : -1);
  // The first differing identifier decides. When the shared ones are equal the longer list ranks
  // higher, so 1.0.0-alpha is below 1.0.0-alpha.1.
  for (std::size_t i = 0; i < std::min(a.pre.size(), b.pre.size()); ++i) {
    if (int order = compare_identifiers(a.pre[i], b.pre[i]); order != 0) return order < 0 ? -1 : 1;
  }
  if (a.pre.size() == b.pre.size()) return 0;
  return a.pre.size() < b.pre.size() ? -1 : 1;
}

}  // namespace ambrin::shell::updater
