#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "mcp/context.hpp"
#include "util/result.hpp"

namespace ambrin::mcp {

// Writes the gateway configuration from the stores; answers the file's path.
using WriteGatewayConfig = std::function<Result<std::filesystem::path>()>;

// Ends the running gateway, installs the gateway package when needed, writes
// the configuration and runs the gateway with `node <entry> <config> --sse`
// in an environment of its own, logging its output until the output ends.
void start_gateway(const McpContext& context, const WriteGatewayConfig& write_config);

// The program's close: ends the gateway as the command `stop` does, also one whose start is
// under way and has not written its pid file yet, and lets no gateway start after it.
void close_gateway(const McpContext& context);

}  // namespace ambrin::mcp
