#pragma once

#include "shell/facility.hpp"

namespace ambrin::shell {

// "plugin:log|log": a page's log record, written to the program's log under the target
// "webview" (or "webview:<location>").
void add_log_facility(FacilityRegistry& registry);

}  // namespace ambrin::shell
