/*
 * Keeps a table of listeners by id and sends each event to the channels whose event name, and
 * window if one is given, match. The mutex guards the table and the id counter. It is not held
 * while channels are looked up, sent to or released, so those calls may come back into the hub
 * without a deadlock.
 */
#include "shell/facilities/event_hub.hpp"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace ambrin::shell {

bool valid_event_name(const std::string& event) {
  // "tab:open" passes, "tab.open" fails at the dot. The unsigned char parameter keeps bytes above
  // 127 within what std::isalnum accepts.
  return !event.empty() && std::all_of(event.begin(), event.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

Result<std::uint32_t> EventHub::listen(const std::string& label, const std::string& event,
                                       std::uint32_t channel_id) {
  if (!valid_event_name(event)) {
    return err("only alphanumeric, '-', '/', ':', '_' permitted for event names");
  }
  auto channel = channels_(label, channel_id);
  if (!channel) return err("unknown channel " + std::to_string(channel_id));
  std::lock_guard lock(mutex_);
  auto id = next_id_++;
  listeners_.emplace(id, Listener{label, event, std::move(channel)});
  return id;
}

void EventHub::unlisten(std::uint32_t event_id) {
  ChannelPtr released;  // let go outside the lock: that sends the channel's end marker
  std::lock_guard lock(mutex_);
  if (auto it = listeners_.find(event_id); it != listeners_.end()) {
    released = std::move(it->second.channel);
    listeners_.erase(it);
  }
}

void EventHub::forget_window(const std::string& label) {
  // Declared before the lock and so destroyed after it, which lets go of the channels once the
  // mutex is free.
  std::vector<ChannelPtr> released;
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [&](auto& item) {
    if (item.second.label != label) return false;
    released.push_back(std::move(item.second.channel));
    return true;
  });
}

void EventHub::emit(const std::string& event, const nlohmann::json& payload) {
  deliver(nullptr, event, payload);
}

void EventHub::emit_to(const std::string& label, const std::string& event,
                       const nlohmann::json& payload) {
  deliver(&label, event, payload);
}

void EventHub::deliver(const std::string* label, const std::string& event,
                       const nlohmann::json& payload) {
  // Holds copies taken under the lock, in order of id. A listener removed before the sending below
  // can still get this event.
  std::vector<std::pair<std::uint32_t, ChannelPtr>> targets;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, listener] : listeners_) {
      if (listener.event == event && (!label || listener.label == *label)) {
        targets.emplace_back(id, listener.channel);
      }
    }
  }
  for (const auto& [id, channel] : targets) {
    channel->send({{"event", event}, {"id", id}, {"payload", payload}});
  }
}

}  // namespace ambrin::shell
