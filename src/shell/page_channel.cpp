#include "shell/page_channel.hpp"

#include "shell/page_scripts.hpp"

namespace ambrin::shell {

void PageChannel::send(const nlohmann::json& message) {
  // Numbered and queued under one lock, so the sink sees them in order.
  std::lock_guard lock(mutex_);
  sink_(channel_message_script(id_, next_++, message));
}

PageChannel::~PageChannel() {
  sink_(channel_end_script(id_, next_));
}

}  // namespace ambrin::shell
