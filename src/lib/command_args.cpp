/*
 * Reads a catalogue entry from a command's JSON arguments by passing the record's own reader to
 * the shell's generic argument reader.
 */
#include "lib/command_args.hpp"

#include "core/json_read.hpp"

namespace ambrin::lib {

Result<McpServerMeta> extract_metadata_arg(std::string_view command, std::string_view key,
                                           const nlohmann::json& args) {
  return shell::read_arg<McpServerMeta>(command, key, args, &json_read::read<McpServerMeta>);
}

}  // namespace ambrin::lib
