#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/records.hpp"
#include "util/result.hpp"

namespace ambrin::lib {

// Reads a member's JSON value into its type, or says what is wrong with it
// (the detail of the invalid-args text).
template <class T>
using ValueReader = std::function<Result<T>(const nlohmann::json&)>;

// "invalid args `<key>` for command `<command>`: <detail>"
std::string invalid_args(std::string_view command, std::string_view key, std::string_view detail);

// Reads the member `key` of a command's arguments with `read`; the error is
// the invalid-args text (missing member, bytes payload, or the reader's detail).
template <class T>
Result<T> read_arg(std::string_view command, std::string_view key, const nlohmann::json& args,
                   const ValueReader<T>& read);

Result<std::string> read_text_arg(std::string_view command, std::string_view key,
                                  const nlohmann::json& args);
Result<bool> read_bool_arg(std::string_view command, std::string_view key,
                           const nlohmann::json& args);
// A catalogue entry, in object or array form.
Result<McpServerMeta> extract_metadata_arg(std::string_view command, std::string_view key,
                                           const nlohmann::json& args);
// A "__CHANNEL__:<id>" member; a string of another form gives the invalid-channel text.
Result<std::uint32_t> read_channel_arg(std::string_view command, std::string_view key,
                                       const nlohmann::json& args);

}  // namespace ambrin::lib
