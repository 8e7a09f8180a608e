#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ambrin {

// UTF-8 text with every ill-formed sequence replaced by U+FFFD (one per
// maximal invalid subpart, the way Unicode recommends).
std::string utf8_lossy(std::string_view bytes);

// The form log lines use for paths and texts: in double quotes, with a
// backslash before every backslash and double quote.
std::string debug_quoted(std::string_view text);

// "Some(<text>)" or "None".
std::string debug_optional(const std::optional<std::string>& text);

// Without white space (space, tab, line feed, carriage return, form feed,
// vertical tab) at either end.
std::string_view trim_ascii_whitespace(std::string_view text);

}  // namespace ambrin
