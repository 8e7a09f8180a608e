/*
 * Reads a call's JSON arguments as typed values and words the errors for those that do not fit.
 * The text and bool readers only hand a json_read function to the template `read_arg`; the channel
 * reader builds on the text reader and parses its result.
 */
#include "shell/command_args.hpp"

#include "core/json_read.hpp"
#include "shell/page_channel.hpp"

namespace ambrin::shell {

std::string invalid_args(std::string_view command, std::string_view key, std::string_view detail) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(detail);
  return text;
}

Result<std::string> read_text_arg(std::string_view command, std::string_view key,
                                  const nlohmann::json& args) {
  return read_arg<std::string>(command, key, args, &json_read::read<std::string>);
}

Result<bool> read_bool_arg(std::string_view command, std::string_view key,
                           const nlohmann::json& args) {
  return read_arg<bool>(command, key, args, &json_read::read<bool>);
}

Result<std::uint32_t> read_channel_arg(std::string_view command, std::string_view key,
                                       const nlohmann::json& args) {
  auto text = read_text_arg(command, key, args);
  // A missing or non-string member keeps the invalid-args text; only a string that fails to parse
  // gets the text below.
  if (!text) return text.error_value();
  auto id = parse_channel_ref(*text);
  if (!id) {
    return err("invalid channel value `" + *text + "`, expected a string in the `" +
               std::string(kChannelPrefix) + "ID` format");
  }
  return *id;
}

}  // namespace ambrin::shell
