#pragma once

#include <optional>
#include <string>

#include "shell/facility.hpp"

namespace ambrin::testing {

// Runs a facility operation as the main window's page would and answers its reply, or none
// when the operation has not replied before returning.
inline std::optional<Result<nlohmann::json>> call_facility(
    const shell::FacilityRegistry& registry, const std::string& command,
    nlohmann::json args = nlohmann::json::object(), std::string window = "main") {
  const shell::FacilityOp* op = registry.find(command);
  if (!op) return Result<nlohmann::json>(err("no operation " + command));
  std::optional<Result<nlohmann::json>> answer;
  (*op)(shell::Invocation{std::move(window), "ambrin://localhost", command, std::move(args)},
        [&answer](Result<nlohmann::json> result) { answer.emplace(std::move(result)); });
  return answer;
}

}  // namespace ambrin::testing
