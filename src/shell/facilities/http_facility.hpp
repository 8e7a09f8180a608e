#pragma once

#include <functional>

#include "shell/facility.hpp"
#include "shell/resource_table.hpp"

namespace ambrin::shell {

// Runs blocking work off the main thread.
using Spawn = std::function<void(std::function<void()>)>;

// "plugin:http|fetch", "fetch_send", "fetch_read_body" and "fetch_cancel": HTTP requests on
// behalf of a page, only within the HTTP scope (plain HTTP to localhost).
void add_http_facility(FacilityRegistry& registry, ResourceTable& resources, Spawn spawn);

}  // namespace ambrin::shell
