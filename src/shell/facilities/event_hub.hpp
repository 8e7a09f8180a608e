#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "shell/ipc.hpp"
#include "util/result.hpp"

namespace ambrin::shell {

// The page channel `id` that the window `label` passed.
using ChannelLookup = std::function<ChannelPtr(const std::string& label, std::uint32_t id)>;

// The pages' event listeners. Each listener is a page channel; an event reaches it as the
// message {event, id, payload}. Safe to use from any thread.
class EventHub {
 public:
  explicit EventHub(ChannelLookup channels) : channels_(std::move(channels)) {}

  // Answers the listener's event id.
  Result<std::uint32_t> listen(const std::string& label, const std::string& event,
                               std::uint32_t channel_id);
  void unlisten(std::uint32_t event_id);
  // Drops the listeners of a window that is gone.
  void forget_window(const std::string& label);

  // To every listener of `event`, in every window.
  void emit(const std::string& event, const nlohmann::json& payload);
  // To the listeners of `event` in the window `label`.
  void emit_to(const std::string& label, const std::string& event, const nlohmann::json& payload);

 private:
  struct Listener {
    std::string label;
    std::string event;
    ChannelPtr channel;
  };
  void deliver(const std::string* label, const std::string& event, const nlohmann::json& payload);

  const ChannelLookup channels_;
  std::mutex mutex_;
  std::uint32_t next_id_ = 1;
  std::map<std::uint32_t, Listener> listeners_;
};

// Event names hold only letters, digits and "-", "/", ":", "_".
bool valid_event_name(const std::string& event);

}  // namespace ambrin::shell
