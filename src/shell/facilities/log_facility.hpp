#pragma once

#include "platform/app_paths.hpp"
#include "shell/facility.hpp"
#include "util/result.hpp"

namespace ambrin::shell {

// "plugin:log|log": a page's log record, written to the program's log under the target
// "webview" (or "webview:<location>").
void add_log_facility(FacilityRegistry& registry);

// From now on every log line also goes to the file "<product name>.log" in the log folder.
Result<void> open_program_log(const AppPaths& paths, const std::string& product_name);

}  // namespace ambrin::shell
