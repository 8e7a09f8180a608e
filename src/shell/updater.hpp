#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "shell/facility.hpp"
#include "shell/updater/update_client.hpp"

namespace ambrin::shell {

// Runs blocking work off the main thread.
using Spawn = std::function<void(std::function<void()>)>;

// The channel that a window's page registered under an id, or null when there is none.
using ChannelLookup = std::function<ChannelPtr(const std::string& window_label, std::uint32_t id)>;

// "plugin:updater|check", "download" and "install" (contract: web/src/ipc/README.md).
// Updates and downloaded bytes are held under resource ids of their own; only bytes
// whose signature verified are ever held, so install never sees unchecked code.
void add_updater_facility(FacilityRegistry& registry, updater::UpdaterOptions options,
                          ChannelLookup channels, Spawn spawn);

}  // namespace ambrin::shell
