#pragma once

#include <string_view>

namespace ambrin::embedded {

// src/shell/ipc.js, embedded at build time: the page side of the bridge.
std::string_view ipc_script();

}  // namespace ambrin::embedded
