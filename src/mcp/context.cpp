/*
 * Fills a context from the running machine: the environment is taken once here, while time zone
 * and clock are asked anew at each call.
 */
#include "mcp/context.hpp"

#include "platform/time_zone.hpp"

namespace ambrin::mcp {

McpContext host_mcp_context(AppPaths paths) {
  return McpContext{
      .paths = std::move(paths),
      .environment = platform::own_environment(),
      .time_zone = [] { return platform::time_zone_name(); },
      .now = [] { return std::chrono::system_clock::now(); },
  };
}

}  // namespace ambrin::mcp
