/*
 * Holds Windows naming rules as plain text functions that make no system calls: the order of
 * environment names, the splitting and joining of path lists, and the removal of the
 * extended-length prefix. The prefix goes only when safe_to_strip accepts each component, since
 * Windows reads an ordinary path less literally than a prefixed one. split_path_list undoes the
 * quoting that join_path_list adds. The functions share no state beyond constants.
 */
#include "platform/windows/naming.hpp"

#include <algorithm>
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
  std::size_t units = 0;
  for (unsigned char c : text) {
    // Only lead bytes count: a three-byte character is one unit, a four-byte one two.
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

// Rejects what an ordinary path would not keep as written: '/' would act as a separator, and a
// trailing dot or space would be dropped. The caller must pass a non-empty name, because of
// back().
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
  // "Aux.log" is cut to "Aux", which matches whatever its case; "auxiliary.log" gives "auxiliary",
  // which differs in size from each entry.
  std::string_view stem = dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
  while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.remove_suffix(1);
  static constexpr std::array<std::string_view, 22> kReserved = {
      "AUX",  "NUL",  "PRN",  "CON",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
      "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  for (auto reserved : kReserved) {
    if (reserved.size() != stem.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < stem.size() && same; ++i)
      same = ascii_upper(stem[i]) == reserved[i];
    if (same) return true;
  }
  return false;
}

// Works through the path from left to right: prefix, drive, components, then total length.
// "\\?\C:\data\file.txt" passes with the components "data" and "file.txt"; "\\?\C:\data\nul" does
// not.
bool safe_to_strip(std::string_view path) {
  if (!path.starts_with(kPrefix) || !utf8::is_valid(path)) return false;
  std::string_view rest = path.substr(kPrefix.size());
  if (rest.size() < 2 || !is_ascii_letter(rest[0]) || rest[1] != ':') return false;
  rest.remove_prefix(2);
  while (!rest.empty()) {
    const auto cut = rest.find('\\');
    const std::string_view name = rest.substr(0, cut);
    // The last component has no backslash after it; an empty `rest` then ends the loop.
    rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    if (name.empty()) continue;
    // Behind the prefix these are literal names, but an ordinary path would resolve them to
    // another folder.
    if (name == "." || name == "..") return false;
    if (!is_valid_name(name) || is_reserved_name(name)) return false;
  }
  // Measured with the prefix still on, so the result has at most 256 units.
  return utf16_length(path) <= kMaxPath;
}

}  // namespace

std::string strip_extended_prefix(std::string_view path) {
  if (!safe_to_strip(path)) return std::string(path);
  return std::string(path.substr(kPrefix.size()));
}

// Only ASCII letters are folded; bytes of other characters compare as unsigned values and so sort
// after ASCII ones.
int compare_env_names(std::string_view a, std::string_view b) {
  auto upper = [](char c) -> unsigned char {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 'a' + 'A') : u;
  };
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = upper(a[i]);
    const auto cb = upper(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // Here one name is the start of the other: "PATH" comes before "Pathext", and "Path" equals
  // "PATH".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// The list `a;"b;c";` gives three entries: "a", "b;c" and an empty one.
std::vector<std::string> split_path_list(std::string_view list) {
  std::vector<std::string> out;
  std::string current;
  bool quoted = false;
  for (char c : list) {
    if (c == '"') {
      // A quote may open or close in the middle of an entry; one left open makes the later
      // semicolons part of the last entry.
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      out.push_back(std::move(current));
      // A moved-from string has no specified content, so it is cleared before the next entry.
      current.clear();
    } else {
      current += c;
    }
  }
  // Runs for an empty list too, which therefore gives one empty entry.
  out.push_back(std::move(current));
  return out;
}

Result<std::string> join_path_list(const std::vector<std::string>& entries) {
  std::string out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& entry = entries[i];
    // The list has no escape for a quote: split_path_list would drop it and misread the semicolons
    // after it.
    if (entry.find('"') != std::string::npos) return err("path segment contains `\"`");
    if (i > 0) out += ';';
    if (entry.find(';') != std::string::npos) {
      // {"a;b", "c"} becomes `"a;b";c`, which splits into the same two entries.
      out += '"' + entry + '"';
    } else {
      out += entry;
    }
  }
  return out;
}

}  // namespace ambrin::platform::windows
