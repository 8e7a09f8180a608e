#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "util/result.hpp"

namespace ambrin::integration {

// A number exactly as the document wrote it, so that 1.50, 1e3 or an integer
// beyond 64 bits comes back unchanged when a user's file is rewritten.
struct JsonNumber {
  std::string text;
};

struct JsonValue;
using JsonArray = std::vector<JsonValue>;
// Members sorted by key, byte by byte (std::string compares as unsigned bytes).
using JsonObject = std::map<std::string, JsonValue>;

// The document model for client configuration files.
struct JsonValue {
  std::variant<std::nullptr_t, bool, JsonNumber, std::string, JsonArray, JsonObject> data;

  bool is_null() const { return std::holds_alternative<std::nullptr_t>(data); }
  JsonObject* object() { return std::get_if<JsonObject>(&data); }
};

// Parses one JSON value (whitespace around it allowed, nothing else). The
// error is the cause, e.g. "syntax error while parsing value - ...".
Result<JsonValue> parse_json_document(std::string_view text);

// The value converted from the JSON library's model.
JsonValue from_library_json(const nlohmann::json& value);

// The pretty form: two-space indentation, a member or element per line,
// "{}" and "[]" for empty containers, UTF-8 as is, no final line break.
std::string to_pretty_text(const JsonValue& value);

}  // namespace ambrin::integration
