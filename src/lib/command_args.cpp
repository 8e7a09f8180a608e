#include "lib/command_args.hpp"

#include "core/json_read.hpp"
#include "core/records.hpp"
#include "shell/channel_ref.hpp"

namespace ambrin::lib {

std::string invalid_args(std::string_view command, std::string_view key, std::string_view detail) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(detail);
  return text;
}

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

template Result<std::string> read_arg(std::string_view, std::string_view, const nlohmann::json&,
                                      const ValueReader<std::string>&);
template Result<McpServerMeta> read_arg(std::string_view, std::string_view, const nlohmann::json&,
                                        const ValueReader<McpServerMeta>&);
template Result<bool> read_arg(std::string_view, std::string_view, const nlohmann::json&,
                               const ValueReader<bool>&);
template Result<std::uint32_t> read_arg(std::string_view, std::string_view, const nlohmann::json&,
                                        const ValueReader<std::uint32_t>&);

Result<std::string> read_text_arg(std::string_view command, std::string_view key,
                                  const nlohmann::json& args) {
  return read_arg<std::string>(command, key, args, &json_read::read<std::string>);
}

Result<bool> read_bool_arg(std::string_view command, std::string_view key,
                           const nlohmann::json& args) {
  return read_arg<bool>(command, key, args, &json_read::read<bool>);
}

Result<McpServerMeta> extract_metadata_arg(std::string_view command, std::string_view key,
                                           const nlohmann::json& args) {
  return read_arg<McpServerMeta>(command, key, args, &json_read::read<McpServerMeta>);
}

Result<std::uint32_t> read_channel_arg(std::string_view command, std::string_view key,
                                       const nlohmann::json& args) {
  auto text = read_text_arg(command, key, args);
  if (!text) return Error{text.error()};
  auto id = shell::parse_channel_ref(*text);
  if (!id) {
    return err("invalid channel value `" + *text + "`, expected a string in the `" +
               std::string(shell::kChannelPrefix) + "ID` format");
  }
  return *id;
}

}  // namespace ambrin::lib
