/*
 * Parses the channel numbers that pages pass as text, and turns messages and the end of a channel
 * into numbered scripts for the sink.
 */
#include "shell/page_channel.hpp"

#include <charconv>

#include "shell/page_scripts.hpp"

namespace ambrin::shell {

std::optional<std::uint32_t> parse_channel_ref(std::string_view text) {
  if (!text.starts_with(kChannelPrefix)) return std::nullopt;
  std::string_view digits = text.substr(kChannelPrefix.size());
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  std::uint32_t id = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  // Both checks are needed: "4294967296" is out of range, while "12x" parses as 12 but stops
  // before the end.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return id;
}

void PageChannel::send(const nlohmann::json& message) {
  // Numbered and queued under one lock, so the sink sees them in order.
  std::lock_guard lock(mutex_);
  sink_(channel_message_script(id_, next_++, message));
}

PageChannel::~PageChannel() {
  // Needs no lock, as no handle is left to send. After messages 0 to 2 the end carries 3.
  sink_(channel_end_script(id_, next_));
}

}  // namespace ambrin::shell
