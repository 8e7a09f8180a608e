/*
 * Decides which addresses a page may have opened and passes the allowed ones to the launcher. Both
 * opening operations take the same steps: read the address, refuse a chosen program, test the
 * scope, launch. The launcher is reached only after the tests pass, and its failure becomes the
 * reply.
 */
#include "shell/facilities/facilities.hpp"

#include <array>

#include "shell/facilities/permissions.hpp"
#include "shell/facility_args.hpp"

namespace ambrin::shell {
namespace {

// Pages may not pick the program that opens an address.
Result<void> refuse_chosen_program(const Invocation& invocation) {
  auto with = optional_string_arg(invocation, "with");
  // A `with` that cannot be read is an error of its own; one that is present is refused, and only
  // its absence lets the call go on.
  if (!with) return with.error_value();
  if (*with) return err("opening with a chosen program is not allowed");
  return {};
}

}  // namespace

bool shell_open_allows(std::string_view address) {
  constexpr std::array<std::string_view, 4> schemes = {"http://", "https://", "mailto:", "tel:"};
  for (auto scheme : schemes) {
    if (address.size() > scheme.size() && address.substr(0, scheme.size()) == scheme) return true;
  }
  return false;
}

void add_opener_facilities(FacilityRegistry& registry, UriLauncher launch) {
  registry.add("plugin:shell|open", [launch](const Invocation& invocation, Reply reply) {
    auto path = string_arg(invocation, "path");
    if (!path) return reply(path.error_value());
    if (auto chosen = refuse_chosen_program(invocation); !chosen) {
      return reply(chosen.error_value());
    }
    if (!shell_open_allows(*path)) return reply(err("Not allowed to open path " + *path));
    auto opened = launch(*path);
    reply(opened ? Result<nlohmann::json>(nlohmann::json()) : opened.error_value());
  });
  registry.add("plugin:opener|open_url", [launch](const Invocation& invocation, Reply reply) {
    auto url = string_arg(invocation, "url");
    if (!url) return reply(url.error_value());
    if (auto chosen = refuse_chosen_program(invocation); !chosen) {
      return reply(chosen.error_value());
    }
    if (!opener_scope_allows(*url)) return reply(err("Not allowed to open url " + *url));
    auto opened = launch(*url);
    reply(opened ? Result<nlohmann::json>(nlohmann::json()) : opened.error_value());
  });
  // The opener's scope names addresses only, so no file or folder may be shown.
  registry.add("plugin:opener|reveal_item_in_dir", [](const Invocation& invocation, Reply reply) {
    auto path = invocation.args.value("path", nlohmann::json());
    // A string is shown bare and anything else as JSON, so a missing path reads "null".
    reply(err("Not allowed to open path " +
              (path.is_string() ? path.get<std::string>() : path.dump())));
  });
}

}  // namespace ambrin::shell
