#pragma once

#include <string>

#include "shell/facility.hpp"

namespace ambrin::shell {

struct AppIdentity {
  std::string name;           // "Ambrin"
  std::string version;        // "0.5.1"
  std::string identifier;     // the reverse-domain application identifier
  std::string shell_version;  // the version of the web engine the shell runs on
};

// "plugin:app|name", "version", "identifier" and "shell_version".
void add_app_facility(FacilityRegistry& registry, const AppIdentity& identity);

}  // namespace ambrin::shell
