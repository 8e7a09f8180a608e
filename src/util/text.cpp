/*
 * Repairs, quotes and trims text. utf8_lossy and debug_quoted shorten a view from the front while
 * copying whole runs into a new string; trim_ascii_whitespace copies nothing and returns a view
 * into the caller's text, which must outlive it.
 */
#include "util/text.hpp"

#include <algorithm>
#include <cstdint>

#include "util/utf8.hpp"

namespace ambrin {
namespace {

// U+FFFD takes three bytes, so one bad byte can push the output past the reserved size.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    // Runs of ASCII, most of any path or text, go over whole.
    const auto ascii = static_cast<std::size_t>(
        std::find_if(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; }) -
        bytes.begin());
    out.append(bytes.substr(0, ascii));
    bytes.remove_prefix(ascii);
    if (bytes.empty()) break;
    std::uint32_t code = 0;
    if (const std::size_t length = utf8::sequence_length(bytes, code)) {
      out.append(bytes.substr(0, length));
      bytes.remove_prefix(length);
    } else {
      out.append(kReplacement);
      // At least one byte is removed here, so the loop ends. For E2 82 41 the first two bytes
      // become one U+FFFD and the "A" stays.
      bytes.remove_prefix(utf8::ill_formed_length(bytes));
    }
  }
  return out;
}

std::string debug_quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  // Copies the runs between the characters to escape whole: paths in log lines rarely hold any.
  for (;;) {
    const auto special = text.find_first_of("\\\"");
    // Without a special character the count is npos, which takes all the remaining text.
    out.append(text.substr(0, special));
    if (special == std::string_view::npos) break;
    out += '\\';
    out += text[special];
    text.remove_prefix(special + 1);
  }
  out += '"';
  return out;
}

std::string debug_optional(const std::optional<std::string>& text) {
  return text ? "Some(" + *text + ")" : "None";
}

std::string_view trim_ascii_whitespace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  // Some other character exists by now, so this can't fail: "  ab " gives first 2, last 3 and
  // length 2.
  const auto last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

}  // namespace ambrin
