/*
 * Parses JSON text with a callback that drops containers nested too deeply and records that it
 * did.
 */
#include "util/json_depth.hpp"

namespace ambrin {

BoundedJson parse_bounded_json(std::string_view text) {
  using json = nlohmann::json;
  BoundedJson out;
  // `depth` counts the containers around the one that starts.
  const json::parser_callback_t keep = [&out](int depth, json::parse_event_t event, json&) {
    // The outermost container has depth 0, so the 128th level (depth 127) is kept and the 129th is
    // dropped.
    if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
        static_cast<std::size_t>(depth) >= kMaxJsonDepth) {
      out.too_deep = true;
      return false;
    }
    return true;
  };
  // The final false keeps bad text from throwing.
  out.value = json::parse(text, keep, false);
  return out;
}

}  // namespace ambrin
