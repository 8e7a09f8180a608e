#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ambrin::shell {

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
                   const ValueReader<T>& read) {
  std::string detail;
  if (args.is_binary()) {
    detail.append("command ").append(command).append(" expected a value for key ").append(key);
    detail.append(" but the IPC call used a bytes payload");
    return err(invalid_args(command, key, detail));
  }
  auto member = args.is_object() ? args.find(key) : args.end();
  if (!args.is_object() || member == args.end()) {
    detail.append("command ").append(command).append(" missing required key ").append(key);
    return err(invalid_args(command, key, detail));
  }
  auto value = read(*member);
  if (!value) return err(invalid_args(command, key, value.error()));
  return value;
}

Result<std::string> read_text_arg(std::string_view command, std::string_view key,
                                  const nlohmann::json& args);
Result<bool> read_bool_arg(std::string_view command, std::string_view key,
                           const nlohmann::json& args);
// A "__CHANNEL__:<id>" member; a string of another form gives the invalid-channel text.
Result<std::uint32_t> read_channel_arg(std::string_view command, std::string_view key,
                                       const nlohmann::json& args);

}  // namespace ambrin::shell
