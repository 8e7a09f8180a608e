#pragma once

#include <chrono>
#include <filesystem>

#include "mcp/context.hpp"

namespace ambrin::mcp {

// An install lock blocks further installs while it is at most this old, or
// dated in the future.
inline constexpr std::chrono::seconds kInstallLockLifetime{600};

bool install_lock_is_fresh(std::chrono::system_clock::time_point modified,
                           std::chrono::system_clock::time_point now);

// Installs or upgrades the gateway package from the delivered tarball when
// the installed version differs from the delivered one and no fresh lock
// stands. Answers the entry script's path on every way out.
std::filesystem::path install_gateway(const McpContext& context);

}  // namespace ambrin::mcp
