#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ambrin::shell {

// The snippets the native side runs in a page to reach the injected script
// (src/shell/ipc.js). Values are written as ASCII-only JSON, so any text
// (line separators, invalid UTF-8) arrives intact.

// The bridge's page script for the window `label`.
std::string bridge_page_script(std::string_view ipc_script, const std::string& label);

// Settles the page's pending invocation `id`.
std::string settle_script(std::uint64_t id, const Result<nlohmann::json>& result);
std::string settle_script(std::uint64_t id, const Result<nlohmann::ordered_json>& result);

// Delivers message number `index` of channel `channel`: {index, message}.
std::string channel_message_script(std::uint32_t channel, std::uint64_t index,
                                   const nlohmann::json& message);

// The end marker of channel `channel`, carrying the next index: {index, end: true}.
std::string channel_end_script(std::uint32_t channel, std::uint64_t index);

// JSON text safe to paste into a script.
std::string script_json(const nlohmann::json& value);

}  // namespace ambrin::shell

namespace ambrin::embedded {

// src/shell/ipc.js, embedded at build time: the page side of the bridge.
std::string_view ipc_script();

}  // namespace ambrin::embedded
