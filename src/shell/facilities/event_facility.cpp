/*
 * Exposes the EventHub to pages as four operations. Each reads its arguments in turn and replies
 * with the first error it meets, or else calls the hub and replies with the listener's id or null.
 * The handlers hold `events` by reference, so the hub must outlive their use.
 */
#include "shell/facilities/facilities.hpp"

#include "shell/facility_args.hpp"

namespace ambrin::shell {
namespace {

using nlohmann::json;

// A missing payload becomes null, so an event can be emitted without one.
json payload_arg(const Invocation& invocation) {
  auto it = invocation.args.find("payload");
  return it == invocation.args.end() ? json() : *it;
}

Result<std::string> event_arg(const Invocation& invocation) {
  auto event = string_arg(invocation, "event");
  // Tested only when the argument was read; a read error passes through unchanged.
  if (event && !valid_event_name(*event)) {
    return err("only alphanumeric, '-', '/', ':', '_' permitted for event names");
  }
  return event;
}

}  // namespace

void add_event_facility(FacilityRegistry& registry, EventHub& events) {
  registry.add("plugin:event|listen", [&events](const Invocation& invocation, Reply reply) {
    auto event = event_arg(invocation);
    if (!event) return reply(event.error_value());
    auto handler = rid_arg(invocation, "handler");
    if (!handler) return reply(handler.error_value());
    auto id = events.listen(invocation.window_label, *event, *handler);
    if (!id) return reply(id.error_value());
    reply(json(*id));
  });
  registry.add("plugin:event|unlisten", [&events](const Invocation& invocation, Reply reply) {
    auto id = rid_arg(invocation, "eventId");
    if (!id) return reply(id.error_value());
    // The reply is null even for an id the hub does not know, so a repeated unlisten succeeds.
    events.unlisten(*id);
    reply(json());
  });
  registry.add("plugin:event|emit", [&events](const Invocation& invocation, Reply reply) {
    auto event = event_arg(invocation);
    if (!event) return reply(event.error_value());
    events.emit(*event, payload_arg(invocation));
    reply(json());
  });
  registry.add("plugin:event|emit_to", [&events](const Invocation& invocation, Reply reply) {
    auto event = event_arg(invocation);
    if (!event) return reply(event.error_value());
    auto target = value_arg(invocation, "target");
    if (!target) return reply(target.error_value());
    // Comes before the label check, because a target such as {"kind": "Any"} names no window and
    // goes to all of them.
    if (target->is_object() && target->value("kind", "") == "Any") {
      events.emit(*event, payload_arg(invocation));
      return reply(json());
    }
    if (!target->is_object() || !target->contains("label") || !(*target)["label"].is_string()) {
      return reply(
          err("invalid args `target` for command `emit_to`: expected a target with a "
              "label"));
    }
    events.emit_to((*target)["label"].get<std::string>(), *event, payload_arg(invocation));
    reply(json());
  });
}

}  // namespace ambrin::shell
