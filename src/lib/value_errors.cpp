/*
 * Words the error for a JSON value of the wrong type, quoting scalars by value and naming
 * containers by kind alone.
 */
#include "lib/value_errors.hpp"

namespace ambrin::lib {

// The boolean `true` where "a string" was expected gives "invalid type: boolean `true`, expected a
// string".
std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
  std::string what;
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      what = "null";
      break;
    case nlohmann::json::value_t::boolean:
      what = std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
      break;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      what = "integer `" + value.dump() + "`";
      break;
    case nlohmann::json::value_t::number_float:
      what = "floating point `" + value.dump() + "`";
      break;
    case nlohmann::json::value_t::string:
      // `dump()` brings its own double quotes and escapes, so no backticks are added.
      what = "string " + value.dump();
      break;
    case nlohmann::json::value_t::array:
      what = "sequence";
      break;
    default:
      what = "map";
      break;
  }
  return "invalid type: " + what + ", expected " + std::string(expected);
}

}  // namespace ambrin::lib
