#pragma once

#include "mcp/context.hpp"

namespace ambrin::mcp {

// Ends the gateway named by the pid file and every marked process, each with
// its direct children, and removes the pid file. Does nothing when the file
// is missing, unreadable or blank. Never waits.
void destroy_gateway(const McpContext& context);

}  // namespace ambrin::mcp
