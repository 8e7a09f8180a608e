#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mcp/context.hpp"
#include "platform/conventions.hpp"
#include "util/result.hpp"

namespace ambrin::mcp {

// What the child environment is made of.
struct ChildEnvParts {
  platform::EnvEntries own;  // the program's own environment
  // Node.js, then uv, as text; asked for after the count of the own variables is
  // logged, since finding the folders logs lines of its own.
  std::function<Result<std::vector<std::string>>()> runtime_dirs;
  Result<std::string> time_zone;
  std::string pid_path;
};

// The program's environment with PATH led by the runtime folders, and
// GATEWAY_ADDITIONAL_PATH, TIME_ZONE (when known) and PID_PATH; logged.
Result<platform::EnvMap> child_environment(const platform::Conventions& conventions,
                                           const ChildEnvParts& parts);

// The child environment of this program, without the gateway's marker.
Result<platform::EnvMap> gateway_env(const McpContext& context);

platform::EnvEntries to_entries(const platform::EnvMap& env);

}  // namespace ambrin::mcp
