#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string_view>

namespace ambrin {

// The deepest nesting of objects and arrays read from outside the program (page
// messages, client configuration files). The JSON library copies, compares and
// prints recursively, so deeper documents are refused before they reach it.
inline constexpr std::size_t kMaxJsonDepth = 128;

struct BoundedJson {
  nlohmann::json value;   // discarded when the text is no JSON
  bool too_deep = false;  // nested deeper than kMaxJsonDepth; `value` then lacks the deep parts
};

// Parses without recursion; containers below the bound are dropped as they are met.
BoundedJson parse_bounded_json(std::string_view text);

}  // namespace ambrin
