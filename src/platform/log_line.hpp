#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ambrin::log {

// The most bytes one log message keeps. A server can print lines of any length, and each
// becomes a log line; the gateway cuts its own lines a little shorter, so they arrive whole.
inline constexpr std::size_t max_message_bytes = 8192;

// A message longer than `max_bytes`, cut at a character's edge and ended with a note of its
// length ("[cut, <n> bytes in all]") and then its own line end, if it had one. None when the
// message fits.
std::optional<std::string> clip_message(std::string_view message,
                                        std::size_t max_bytes = max_message_bytes);

}  // namespace ambrin::log
