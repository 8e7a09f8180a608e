#pragma once

#include <cstdint>
#include <string_view>

namespace ambrin::utf8 {

// Length of the well-formed UTF-8 sequence at the start of `text` (its code
// point in `code`), or 0 when it is not one: overlong forms, surrogates and
// code points beyond U+10FFFF are not well-formed.
std::size_t sequence_length(std::string_view text, std::uint32_t& code);

// Length of the maximal ill-formed subpart at the start of `text` (the bytes
// one U+FFFD stands for), or 0 when it starts with a well-formed sequence.
std::size_t ill_formed_length(std::string_view text);

bool is_valid(std::string_view text);

}  // namespace ambrin::utf8
