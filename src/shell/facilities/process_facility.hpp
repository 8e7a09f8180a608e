#pragma once

#include <functional>

#include "platform/restart.hpp"
#include "shell/facility.hpp"

namespace ambrin::shell {

// "plugin:process|restart": runs `before` (saving what must not be lost), then starts the
// program afresh in place of this process.
void add_process_facility(FacilityRegistry& registry, ProgramStart start,
                          std::function<void()> before);

}  // namespace ambrin::shell
