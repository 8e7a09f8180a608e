#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/ipc.hpp"
#include "util/result.hpp"

namespace ambrin::shell {

// Readers of a facility operation's named arguments. Their errors use the frame of the
// command layer: "invalid args `key` for command `op`: <detail>".
Result<std::string> string_arg(const Invocation& invocation, std::string_view key);
Result<std::uint32_t> rid_arg(const Invocation& invocation, std::string_view key = "rid");
Result<nlohmann::json> value_arg(const Invocation& invocation, std::string_view key);
// Absent or null gives none; any other value must be a string.
Result<std::optional<std::string>> optional_string_arg(const Invocation& invocation,
                                                       std::string_view key);

// The operation's name: "get" of "plugin:store|get".
std::string_view operation_name(const Invocation& invocation);

}  // namespace ambrin::shell
