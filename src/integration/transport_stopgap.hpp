/*
 * Holds the two ways to describe a connection, a command to start or a URL to reach, and writes
 * either as JSON. The written form has no type tag: "command" or "url" tells them apart.
 */
#pragma once

// Stand-in for the transport records until they land on main; same names and writer.

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace ambrin {

struct StdioConnectConfig {
  std::string command;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
};

struct SseConnectConfig {
  std::string url;
  std::map<std::string, std::string> headers;
};

struct McpConnectTransport {
  std::variant<StdioConnectConfig, SseConnectConfig> value;
};

inline nlohmann::json to_json(const McpConnectTransport& transport) {
  if (const auto* stdio = std::get_if<StdioConnectConfig>(&transport.value)) {
    // The arguments are written even when empty, as [], while an empty env or headers map is left
    // out.
    nlohmann::json out = {{"command", stdio->command}, {"args", stdio->args}};
    if (!stdio->env.empty()) out["env"] = stdio->env;
    return out;
  }
  const auto& sse = std::get<SseConnectConfig>(transport.value);
  nlohmann::json out = {{"url", sse.url}};
  if (!sse.headers.empty()) out["headers"] = sse.headers;
  return out;
}

}  // namespace ambrin
