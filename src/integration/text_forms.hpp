#pragma once

#include <string>
#include <string_view>

namespace ambrin::integration {

// The bytes as UTF-8 text, each maximal ill-formed subsequence replaced by
// U+FFFD: paths on Linux are bytes, but what we write for others is text.
std::string utf8_lossy(std::string_view bytes);

// The form log lines and error texts use for paths: in double quotes, with a
// backslash before every backslash and double quote.
std::string debug_quoted(std::string_view text);

}  // namespace ambrin::integration
