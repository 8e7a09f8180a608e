#include "shell/facilities/facilities.hpp"

#include "platform/log.hpp"

namespace ambrin::shell {

void add_process_facility(FacilityRegistry& registry, ProgramStart start,
                          std::function<void()> before) {
  registry.add("plugin:process|restart", [start = std::move(start), before = std::move(before)](
                                             const Invocation&, Reply reply) {
    log::get("ambrin_client_lib::shell::process")->info("restarting the program");
    if (before) before();
    auto restarted = restart_process(start);
    reply(restarted.error_value());
  });
}

}  // namespace ambrin::shell
