#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

#include "core/records.hpp"
#include "shell/command_args.hpp"
#include "util/result.hpp"

namespace ambrin::lib {

// The commands read their arguments as the facilities do.
using shell::read_bool_arg;
using shell::read_channel_arg;
using shell::read_text_arg;

// A catalogue entry, in object or array form.
Result<McpServerMeta> extract_metadata_arg(std::string_view command, std::string_view key,
                                           const nlohmann::json& args);

}  // namespace ambrin::lib
