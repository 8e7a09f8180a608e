/*
 * Registers operations that each answer one fixed text about the program, whatever the arguments.
 */
#include "shell/facilities/facilities.hpp"

namespace ambrin::shell {
namespace {

// The operation holds its own copy of the text, so `identity` need not outlive the registration.
FacilityOp answer(std::string text) {
  return [text = std::move(text)](const Invocation&, Reply reply) { reply(nlohmann::json(text)); };
}

}  // namespace

void add_app_facility(FacilityRegistry& registry, const AppIdentity& identity) {
  registry.add("plugin:app|name", answer(identity.name));
  registry.add("plugin:app|version", answer(identity.version));
  registry.add("plugin:app|identifier", answer(identity.identifier));
  registry.add("plugin:app|shell_version", answer(identity.shell_version));
}

}  // namespace ambrin::shell
