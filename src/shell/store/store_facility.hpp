#pragma once

#include "shell/facility.hpp"
#include "shell/resource_table.hpp"
#include "shell/store/store_registry.hpp"

namespace ambrin::shell {

// The operations "plugin:store|..." over the process's stores, and "plugin:resources|close".
void add_store_facility(FacilityRegistry& registry, StoreRegistry& stores,
                        ResourceTable& resources);

}  // namespace ambrin::shell
