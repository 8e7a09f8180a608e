/*
 * Drops the extended-length prefix from a drive path once each component has passed the checks for
 * an ordinary Windows path. Behind the prefix Windows takes names literally, while an ordinary
 * path has its dots, trailing spaces and device names interpreted, so a doubtful name keeps the
 * prefix. strip_extended_prefix asks safe_to_strip, which walks the components and returns false
 * at the first that fails.
 */
#include "platform/windows/extended_path.hpp"

#include <array>
#include <cstdint>

#include "util/text.hpp"
#include "util/utf8.hpp"

namespace ambrin::platform::windows {
namespace {

constexpr std::string_view kPrefix = "\\\\?\\";
constexpr std::size_t kMaxPath = 260;
constexpr std::size_t kMaxName = 255;

// UTF-16 code units of valid UTF-8 text.
std::size_t utf16_length(std::string_view text) {
  // "a" (1 byte), "é" (2 bytes) and an emoji of 4 bytes count 1 + 1 + 2 = 4 units.
  std::size_t units = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    units += c >= 0xF0 ? 2 : 1;        // four-byte sequences need a surrogate pair
  }
  return units;
}

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// `name` must not be empty, since back() is called on it; safe_to_strip skips empty components
// first.
bool is_valid_name(std::string_view name) {
  if (utf16_length(name) > kMaxName) return false;
  for (unsigned char c : name) {
    if (c < 0x20) return false;
    if (std::string_view("\"*/:<>?\\|").find(static_cast<char>(c)) != std::string_view::npos) {
      return false;
    }
  }
  return name.back() != '.' && name.back() != ' ';
}

bool is_reserved_name(std::string_view name) {
  // The stem: without the last extension (a leading dot starts no extension).
  const auto dot = name.rfind('.');
  // "con.txt" gives the stem "con" and "nul .txt" gives "nul " and then "nul", so both are
  // reserved; ".con" keeps its dot and is not.
  std::string_view stem = dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
  while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.remove_suffix(1);
  static constexpr std::array<std::string_view, 22> kReserved = {
      "AUX",  "NUL",  "PRN",  "CON",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
      "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  for (auto reserved : kReserved) {
    // Equal sizes also keep the index below within `reserved`.
    if (reserved.size() != stem.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < stem.size() && same; ++i)
      same = ascii_upper(stem[i]) == reserved[i];
    if (same) return true;
  }
  return false;
}

bool safe_to_strip(std::string_view path) {
  // The UTF-8 check has to come before utf16_length, which counts lead bytes without validating
  // them.
  if (!path.starts_with(kPrefix) || !utf8::is_valid(path)) return false;
  std::string_view rest = path.substr(kPrefix.size());
  // A network path such as "\\?\UNC\server\share" fails here, its second character being 'N', and
  // keeps the prefix.
  if (rest.size() < 2 || !is_ascii_letter(rest[0]) || rest[1] != ':') return false;
  rest.remove_prefix(2);
  while (!rest.empty()) {
    const auto cut = rest.find('\\');
    const std::string_view name = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    // The backslash after the drive's colon, or one at the end, yields an empty component.
    if (name.empty()) continue;
    if (name == "." || name == "..") return false;
    if (!is_valid_name(name) || is_reserved_name(name)) return false;
  }
  // The prefix's four units are counted too, so at most 256 remain after it.
  return utf16_length(path) <= kMaxPath;
}

}  // namespace

std::string strip_extended_prefix(std::string_view path) {
  if (!safe_to_strip(path)) return std::string(path);
  return std::string(path.substr(kPrefix.size()));
}

}  // namespace ambrin::platform::windows
