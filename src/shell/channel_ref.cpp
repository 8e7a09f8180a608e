/*
 * Recognises a channel argument by its prefix and turns the digits after it into a 32-bit number,
 * or nothing.
 */
#include "shell/channel_ref.hpp"

#include <charconv>

namespace ambrin::shell {

std::optional<std::uint32_t> parse_channel_ref(std::string_view text) {
  if (!text.starts_with(kChannelPrefix)) return std::nullopt;
  std::string_view digits = text.substr(kChannelPrefix.size());
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  std::uint32_t id = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  // The number must fill the rest of the text: "7x" stops early and "4294967296" overflows, so
  // both give nothing.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return id;
}

}  // namespace ambrin::shell
