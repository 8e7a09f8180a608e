#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace ambrin::lib {

// "invalid type: integer `5`, expected a string": what a value is, and what was wanted.
std::string invalid_type(const nlohmann::json& value, std::string_view expected);

}  // namespace ambrin::lib
