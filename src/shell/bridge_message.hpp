#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ambrin::shell {

// One page message as read: {"id": n, "cmd": "...", "args": {...}}, or with
// "bytes": [...] in place of "args" for a raw byte body.
struct BridgeMessage {
  std::optional<std::uint64_t> id;  // none: nobody can be answered
  std::string command;
  nlohmann::json args = nlohmann::json::object();
  std::string error;  // not empty: the message cannot be carried out; answer it with this
};

BridgeMessage read_bridge_message(std::string_view text);

// The text with every \u escape of a lone UTF-16 surrogate written as \ufffd,
// the way JSON.stringify writes one from a string that holds it.
std::string replace_lone_surrogates(std::string_view text);

}  // namespace ambrin::shell
