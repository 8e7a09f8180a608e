/*
 * Turns the two variant records into plain forms, a setting into text and a transport into JSON,
 * by visiting each with one lambda per alternative.
 */
#include "core/records.hpp"

namespace ambrin {

namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

std::string to_text(const ArgumentValue& value) {
  // The bool lambda must stay: without it a bool would convert to std::int64_t, and true would
  // come out as "1".
  return std::visit(Overloaded{[](const std::string& s) { return s; },
                               [](std::int64_t n) { return std::to_string(n); },
                               [](bool b) { return std::string(b ? "true" : "false"); }},
                    value.value);
}

nlohmann::json to_json(const McpConnectTransport& transport) {
  nlohmann::json out = nlohmann::json::object();
  // `args` is written even when empty, because reading a StdioConnectConfig requires the key:
  // command "x" alone gives {"args":[],"command":"x"}.
  std::visit(Overloaded{[&](const StdioConnectConfig& stdio) {
                          out["command"] = stdio.command;
                          out["args"] = stdio.args;
                          if (!stdio.env.empty()) out["env"] = stdio.env;
                        },
                        [&](const SseConnectConfig& sse) {
                          out["url"] = sse.url;
                          if (!sse.headers.empty()) out["headers"] = sse.headers;
                        }},
             transport.value);
  return out;
}

}  // namespace ambrin
