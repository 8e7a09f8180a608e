#include "shell/bridge.hpp"

#include "platform/log.hpp"
#include "shell/origin.hpp"
#include "shell/page_scripts.hpp"

namespace ambrin::shell {
namespace {

auto logger() {
  static auto l = log::get("ambrin_client_lib::shell::bridge");
  return l;
}

}  // namespace

Result<void> refuse_all(const Invocation& invocation) {
  return err("Command " + invocation.command + " not allowed by ACL");
}

Bridge::Bridge(const FacilityRegistry& facilities, PermissionCheck permission,
               CommandDispatcher dispatcher)
    : facilities_(facilities),
      permission_(std::move(permission)),
      dispatcher_(std::move(dispatcher)) {}

void Bridge::receive(const PageCaller& caller, std::string_view message) const {
  // Only the program's own pages reach the native side.
  std::string origin = origin_of(caller.page_uri);
  if (origin != kLocalOrigin) {
    logger()->warn("Refused a message from the page {} of window {}", caller.page_uri,
                   caller.window_label);
    return;
  }

  auto parsed = nlohmann::json::parse(message, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("id") || !parsed["id"].is_number_unsigned() ||
      !parsed.contains("cmd") || !parsed["cmd"].is_string()) {
    logger()->warn("Dropped a malformed message from window {}", caller.window_label);
    return;
  }

  Invocation invocation{caller.window_label, origin, parsed["cmd"].get<std::string>()};
  if (auto bytes = parsed.find("bytes"); bytes != parsed.end() && bytes->is_array()) {
    std::vector<std::uint8_t> body;
    for (const auto& b : *bytes) body.push_back(b.is_number_unsigned() ? b.get<std::uint8_t>() : 0);
    invocation.args = nlohmann::json::binary(std::move(body));
  } else if (auto args = parsed.find("args"); args != parsed.end() && !args->is_null()) {
    invocation.args = std::move(*args);
  }

  auto id = parsed["id"].get<std::uint64_t>();
  auto settle = [sink = caller.sink, id](const auto& result) { sink(settle_script(id, result)); };
  Reply reply = settle;

  if (invocation.command.starts_with("plugin:")) {
    if (auto allowed = permission_(invocation); !allowed) {
      reply(Error{allowed.error()});
      return;
    }
    const FacilityOp* op = facilities_.find(invocation.command);
    if (!op) {
      reply(err("Command " + invocation.command + " is allowed but not available"));
      return;
    }
    (*op)(invocation, std::move(reply));
    return;
  }

  CommandReply command_reply = settle;
  if (!dispatcher_ || !dispatcher_(invocation, command_reply)) {
    command_reply(err("Command " + invocation.command + " not found"));
  }
}

}  // namespace ambrin::shell
