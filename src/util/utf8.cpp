#include "util/utf8.hpp"

namespace ambrin::utf8 {
namespace {

// Length of the well-formed sequence at the start of `text` (not empty), or
// the length of the maximal ill-formed subpart there as a negative number.
int scan(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;

  int length = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return -1;
  }

  int taken = 1;
  for (; taken < length && static_cast<std::size_t>(taken) < text.size(); ++taken) {
    const unsigned char next = byte(static_cast<std::size_t>(taken));
    const bool fits = taken == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
    if (!fits) break;
  }
  return taken == length ? length : -taken;
}

}  // namespace

std::size_t sequence_length(std::string_view text, std::uint32_t& code) {
  if (text.empty()) return 0;
  const int length = scan(text);
  if (length <= 0) return 0;
  static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  code = static_cast<unsigned char>(text[0]) & kLeadBits[length];
  for (int i = 1; i < length; ++i)
    code = (code << 6) | (static_cast<unsigned char>(text[static_cast<std::size_t>(i)]) & 0x3F);
  return static_cast<std::size_t>(length);
}

std::size_t ill_formed_length(std::string_view text) {
  if (text.empty()) return 0;
  const int length = scan(text);
  return length < 0 ? static_cast<std::size_t>(-length) : 0;
}

bool is_valid(std::string_view text) {
  while (!text.empty()) {
    const int length = scan(text);
    if (length < 0) return false;
    text.remove_prefix(static_cast<std::size_t>(length));
  }
  return true;
}

}  // namespace ambrin::utf8
