#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "context/app_context.hpp"
#include "shell/facility.hpp"
#include "shell/updater/update_client.hpp"

namespace ambrin::shell {

// Runs blocking work off the main thread.
using Spawn = std::function<void(std::function<void()>)>;

// The channel that a window's page registered under an id, or null when there is none.
using ChannelLookup = std::function<ChannelPtr(const std::string& window_label, std::uint32_t id)>;

// The updater as the program is configured: the context's endpoints and public key, its
// version, and `executable`, the file the program was started from.
updater::UpdaterOptions program_updater_options(const context::AppContext& context,
                                                std::filesystem::path executable);

// Told the executable of the program that an install has put in place.
using Installed = std::function<void(const std::filesystem::path& executable)>;

// "plugin:updater|check", "download" and "install" (contract: web/src/ipc/README.md).
// Updates and downloaded bytes are held under resource ids of their own; only bytes
// whose signature verified are ever held, so install never sees unchecked code.
void add_updater_facility(FacilityRegistry& registry, updater::UpdaterOptions options,
                          ChannelLookup channels, Spawn spawn, Installed installed);

}  // namespace ambrin::shell
