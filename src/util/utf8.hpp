#pragma once

#include <string_view>

namespace ambrin {

// Whether `bytes` is well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF). NUL bytes are allowed.
bool is_valid_utf8(std::string_view bytes);

}  // namespace ambrin
