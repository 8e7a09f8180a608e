#pragma once

#include "shell/facilities/event_hub.hpp"
#include "shell/facility.hpp"

namespace ambrin::shell {

// "plugin:event|listen", "unlisten", "emit" and "emit_to" over the pages' listeners.
void add_event_facility(FacilityRegistry& registry, EventHub& events);

}  // namespace ambrin::shell
