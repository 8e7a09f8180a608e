#pragma once

#include <functional>

#include "platform/restart.hpp"
#include "shell/facility.hpp"

namespace ambrin::shell {

// What a restart starts: the program as it was started, or the one an update installed.
using NextStart = std::function<ProgramStart()>;

// "plugin:process|restart": runs `before` (saving what must not be lost), then starts
// `next()` afresh in place of this process.
void add_process_facility(FacilityRegistry& registry, NextStart next, std::function<void()> before);

}  // namespace ambrin::shell
