#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ambrin::shell {

inline constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

// The channel number of a "__CHANNEL__:<id>" argument: a decimal number in
// the unsigned 32-bit range, optionally preceded by "+".
std::optional<std::uint32_t> parse_channel_ref(std::string_view text);

}  // namespace ambrin::shell
