/*
 * Registers the restart operation, which logs, runs the optional `before` hook and only then
 * replaces the program.
 */
#include "shell/facilities/facilities.hpp"

#include "platform/log.hpp"

namespace ambrin::shell {

void add_process_facility(FacilityRegistry& registry, NextStart next,
                          std::function<void()> before) {
  registry.add("plugin:process|restart", [next = std::move(next), before = std::move(before)](
                                             const Invocation&, Reply reply) {
    log::get("ambrin_client_lib::shell::process")->info("restarting the program");
    if (before) before();
    // `next` is asked at the moment of the restart, so an update installed meanwhile counts.
    auto restarted = restart_process(next());
    reply(restarted.error_value());
  });
}

}  // namespace ambrin::shell
