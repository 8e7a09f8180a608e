#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "util/result.hpp"

namespace ambrin::shell {

// One call from a page: a program command ("install") or a facility operation
// ("plugin:store|get"), with its object of named arguments.
struct Invocation {
  std::string window_label;  // "main", "settings", ...
  std::string origin;        // origin of the calling page, e.g. "ambrin://localhost"
  std::string command;
  nlohmann::json args = nlohmann::json::object();
};

// Settles the page's promise: a JSON value, or an error value (a JSON text).
// May be called from any thread, exactly once.
using Reply = std::function<void(Result<nlohmann::json>)>;

// A program command's answer: its objects keep the member order in which the
// command wrote them, so a record reaches the page with its fields in order.
using CommandAnswer = nlohmann::ordered_json;
using CommandReply = std::function<void(Result<CommandAnswer>)>;

// Streams messages to one page-side channel; the page hands them to its
// handler in the order sent. Letting go of the last handle sends the end marker.
class Channel {
 public:
  virtual ~Channel() = default;
  virtual std::uint32_t id() const = 0;
  virtual void send(const nlohmann::json& message) = 0;
};
using ChannelPtr = std::shared_ptr<Channel>;

// Sends an event to the pages of every window; callable from any thread.
using EmitAll = std::function<void(const std::string& event, const nlohmann::json& payload)>;

}  // namespace ambrin::shell
