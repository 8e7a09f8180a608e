#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

#include "util/result.hpp"

namespace ambrin::shell {

// The snippets the native side runs in a page to reach the injected script
// (src/shell/ipc.js). Values are written as ASCII-only JSON, so any text
// (line separators, invalid UTF-8) arrives intact.

// Settles the page's pending invocation `id`.
std::string settle_script(std::uint64_t id, const Result<nlohmann::json>& result);

// Delivers message number `index` of channel `channel`.
std::string channel_message_script(std::uint32_t channel, std::uint64_t index,
                                   const nlohmann::json& message);

// Tells the page that channel `channel` ends after message `index` - 1.
std::string channel_end_script(std::uint32_t channel, std::uint64_t index);

// Hands an event to the page's listeners.
std::string event_script(const std::string& event, const nlohmann::json& payload);

// JSON text safe to paste into a script.
std::string script_json(const nlohmann::json& value);

}  // namespace ambrin::shell
