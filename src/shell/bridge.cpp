/*
 * Takes one message from a page, decides who handles it and sends the outcome back as a script
 * through the page's sink. A message passes the origin check, then read_bridge_message, and then
 * goes by its name either to a facility, behind the permission check, or to the program's
 * dispatcher. An answer needs the message's id, so text without a readable one is logged and
 * dropped.
 */
#include "shell/bridge.hpp"

#include "platform/log.hpp"
#include "shell/bridge_message.hpp"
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

// The registry is held by reference: it must outlive the bridge, and facilities added to it later
// are found as well.
Bridge::Bridge(const FacilityRegistry& facilities, PermissionCheck permission,
               CommandDispatcher dispatcher)
    : facilities_(facilities),
      permission_(std::move(permission)),
      dispatcher_(std::move(dispatcher)) {}

void Bridge::receive(const PageCaller& caller, std::string_view message) const {
  // Only the program's own pages reach the native side.
  std::string origin = origin_of(caller.page_uri);
  // Tested before the text is parsed; a message from another origin gets no answer, only a log
  // entry.
  if (origin != kLocalOrigin) {
    logger()->warn("Refused a message from the page {} of window {}", caller.page_uri,
                   caller.window_label);
    return;
  }

  auto read = read_bridge_message(message);
  if (!read.id) {
    logger()->warn("Dropped a malformed message from window {}", caller.window_label);
    return;
  }
  // Copies the sink and the id, since a handler may answer after `caller` and `read` are gone.
  auto settle = [sink = caller.sink, id = *read.id](const auto& result) {
    sink(settle_script(id, result));
  };
  Reply reply = settle;
  if (!read.error.empty()) {
    logger()->warn("Refused a message from window {}: {}", caller.window_label, read.error);
    reply(err(read.error));
    return;
  }
  // Moves the command and arguments out of `read`, so its error had to be dealt with before this.
  Invocation invocation{caller.window_label, origin, std::move(read.command), std::move(read.args)};

  if (invocation.command.starts_with("plugin:")) {
    // Asked before the lookup, so a refused name gets the same answer whether or not a facility
    // offers it.
    if (auto allowed = permission_(invocation); !allowed) {
      reply(allowed.error_value());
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
  // A dispatcher that returns true owes the answer itself; one that returns false must not have
  // replied, or the page would get a second answer.
  if (!dispatcher_ || !dispatcher_(invocation, command_reply)) {
    command_reply(err("Command " + invocation.command + " not found"));
  }
}

}  // namespace ambrin::shell
