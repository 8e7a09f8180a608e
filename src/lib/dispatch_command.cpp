/*
 * Turns a command name sent by a page into a task on the host's runner. The name is looked up in a
 * fixed table; the task found there reads its arguments, checks that its body was supplied, runs
 * it and gives the outcome to the reply as JSON or as an error. Arguments are read before the body
 * is looked for, so a malformed call reports its argument error even where the command has no
 * body. The bodies are const and shared, and each task holds its own reference to them.
 */
#include "lib/dispatch_command.hpp"

#include <map>
#include <string_view>

#include "core/json_read.hpp"
#include "core/records.hpp"
#include "shell/command_args.hpp"

namespace ambrin::lib {
namespace {

using Json = shell::CommandAnswer;
using Bodies = std::shared_ptr<const CommandBodies>;

// One command task: reads the arguments, runs the body, gives the answer.
using CommandTask = Result<Json> (*)(const Bodies&, const CommandHost&, const shell::Invocation&);

// The commands read their arguments as the facilities do.
using shell::read_bool_arg;
using shell::read_channel_arg;
using shell::read_text_arg;

// A catalogue entry, in object or array form.
Result<McpServerMeta> extract_metadata_arg(std::string_view command, std::string_view key,
                                           const nlohmann::json& args) {
  return shell::read_arg<McpServerMeta>(command, key, args, &json_read::read<McpServerMeta>);
}

// For `stop` without a body the text is "Command stop is not available in this build".
Error not_available(std::string_view command) {
  return err("Command " + std::string(command) + " is not available in this build");
}

// Success without a value answers null; an error text is the error value.
Result<Json> change_connect_result_map(const Result<void>& result) {
  if (!result) return result.error_value();
  return Json(nullptr);
}

Result<Json> stop_command_task(const Bodies& b, const CommandHost&, const shell::Invocation&) {
  if (!b->stop) return not_available("stop");
  b->stop();
  return Json(nullptr);
}

Result<Json> reload_command_task(const Bodies& b, const CommandHost&, const shell::Invocation&) {
  if (!b->reload) return not_available("reload");
  // The body has no separate error path: whatever text it returns is a successful answer, wrapped
  // as a JSON string.
  return Json(b->reload());
}

Result<Json> connects_command_task(const Bodies& b, const CommandHost&, const shell::Invocation&) {
  if (!b->connects) return not_available("connects");
  // This body already yields a result with a JSON value, so its errors pass through unchanged.
  return b->connects();
}

Result<Json> install_command_task(const Bodies& b, const CommandHost& host,
                                  const shell::Invocation& call) {
  // The first argument that cannot be read decides the answer; the later ones are then not looked
  // at.
  auto metadata = extract_metadata_arg("install", "metadata", call.args);
  if (!metadata) return metadata.error_value();
  auto channel_id = read_channel_arg("install", "channel", call.args);
  if (!channel_id) return channel_id.error_value();
  // Checked before the channel is requested, so a command without a body never takes one.
  if (!b->install) return not_available("install");
  // Dropped when the body returns, which sends the channel's end marker.
  auto channel = host.channel(call.window_label, *channel_id);
  // The channel is moved in, so this function keeps no reference that would hold back the end
  // marker.
  return Json(b->install(*metadata, std::move(channel)));
}

Result<Json> uninstall_command_task(const Bodies& b, const CommandHost&,
                                    const shell::Invocation& call) {
  auto id = read_text_arg("uninstall", "id", call.args);
  if (!id) return id.error_value();
  if (!b->uninstall) return not_available("uninstall");
  return Json(b->uninstall(std::move(*id)));
}

Result<Json> read_servers_command_task(const Bodies& b, const CommandHost&,
                                       const shell::Invocation&) {
  if (!b->read_servers) return not_available("read_servers");
  return Json(b->read_servers());
}

Result<Json> open_settings_command_task(const Bodies& b, const CommandHost&,
                                        const shell::Invocation&) {
  if (!b->open_settings) return not_available("open_settings");
  if (auto opened = b->open_settings(); !opened) return opened.error_value();
  return Json(nullptr);
}

Result<Json> change_connect_command_task(const Bodies& b, const CommandHost&,
                                         const shell::Invocation& call) {
  // The key is `clientId` in the page's JSON, although the body's parameter is `client_id`.
  auto client_id = read_text_arg("change_connect", "clientId", call.args);
  if (!client_id) return client_id.error_value();
  auto enabled = read_bool_arg("change_connect", "enabled", call.args);
  if (!enabled) return enabled.error_value();
  if (!b->change_connect) return not_available("change_connect");
  return change_connect_result_map(b->change_connect(std::move(*client_id), *enabled));
}

// Built on the first call and const from then on, so the iterator that `dispatch_command` gets
// from it is not invalidated by later calls. `std::less<>` allows lookups by other string types
// without building a `std::string`.
const std::map<std::string, CommandTask, std::less<>>& command_table() {
  static const std::map<std::string, CommandTask, std::less<>> table = {
      {"stop", &stop_command_task},
      {"reload", &reload_command_task},
      {"install", &install_command_task},
      {"connects", &connects_command_task},
      {"uninstall", &uninstall_command_task},
      {"read_servers", &read_servers_command_task},
      {"open_settings", &open_settings_command_task},
      {"change_connect", &change_connect_command_task},
  };
  return table;
}

}  // namespace

bool dispatch_command(std::shared_ptr<const CommandBodies> bodies, const CommandHost& host,
                      const shell::Invocation& invocation, const shell::CommandReply& reply) {
  // Exact, case-sensitive byte comparison: "Stop", "stop " and "" are misses.
  auto it = command_table().find(invocation.command);
  // `reply` is not called on this path; the caller learns of the miss from the return value alone.
  if (it == command_table().end()) return false;
  // Everything is captured by value because the task may run after this call has returned, when
  // the referenced host, invocation and reply may be gone.
  host.spawn([task = it->second, bodies = std::move(bodies), host, invocation, reply] {
    // Runs where the task runs, so `reply` must cope with being called off the main thread.
    reply(task(bodies, host, invocation));
  });
  return true;
}

}  // namespace ambrin::lib
