#pragma once

// The shared records: catalogue entries, store entries and transports.
// Read them with `json_read::read<T>(value)` (core/json_read.hpp), which
// gives the record or the reading error's text.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/json_read.hpp"

namespace ambrin {

// One setting value: a text, a signed 64-bit integer or a boolean, tried in that order.
struct ArgumentValue {
  std::variant<std::string, std::int64_t, bool> value;

  static constexpr std::string_view json_name = "ArgumentValue";
  bool operator==(const ArgumentValue&) const = default;
};

// The form a setting value takes on a command line or in an environment:
// the text itself, the decimal number, or "true"/"false".
std::string to_text(const ArgumentValue& value);

// One setting of a catalogue entry.
struct McpServerArgMeta {
  std::string type;
  std::string name;
  std::optional<std::string> flag;
  std::string description;
  std::optional<std::string> placeholder;
  std::optional<ArgumentValue> default_value;  // JSON key `default`

  static constexpr std::string_view json_name = "McpServerArgMeta";
  static constexpr auto json_fields() {
    using T = McpServerArgMeta;
    return std::tuple{json_read::required("type", &T::type),
                      json_read::required("name", &T::name),
                      json_read::optional("flag", &T::flag),
                      json_read::required("description", &T::description),
                      json_read::optional("placeholder", &T::placeholder),
                      json_read::optional("default", &T::default_value)};
  }
  bool operator==(const McpServerArgMeta&) const = default;
};

// One catalogue entry.
struct McpServerMeta {
  std::string id;
  std::string name;
  std::string type;  // selects the runtime
  std::string description;
  std::string package;
  std::string url;
  std::map<std::string, McpServerArgMeta> properties;
  std::set<std::string> envs;      // properties passed as environment variables
  std::set<std::string> required;  // properties that need a value

  static constexpr std::string_view json_name = "McpServerMeta";
  static constexpr auto json_fields() {
    using T = McpServerMeta;
    return std::tuple{json_read::required("id", &T::id),
                      json_read::required("name", &T::name),
                      json_read::required("type", &T::type),
                      json_read::required("description", &T::description),
                      json_read::required("package", &T::package),
                      json_read::required("url", &T::url),
                      json_read::defaulted("properties", &T::properties),
                      json_read::defaulted("envs", &T::envs),
                      json_read::defaulted("required", &T::required)};
  }
  bool operator==(const McpServerMeta&) const = default;
};

// One installed catalogue server: the value under its id in the store `servers.json`.
struct McpServer {
  bool enabled = false;
  bool installed = false;
  std::map<std::string, ArgumentValue> args;
  McpServerMeta metadata;

  static constexpr std::string_view json_name = "McpServer";
  static constexpr auto json_fields() {
    using T = McpServer;
    return std::tuple{json_read::required("enabled", &T::enabled),
                      json_read::required("installed", &T::installed),
                      json_read::required("args", &T::args),
                      json_read::required("metadata", &T::metadata)};
  }
  bool operator==(const McpServer&) const = default;
};

// A program started and spoken to over its standard input and output.
struct StdioConnectConfig {
  std::string command;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;

  static constexpr std::string_view json_name = "StdioConnectConfig";
  static constexpr auto json_fields() {
    using T = StdioConnectConfig;
    return std::tuple{json_read::required("command", &T::command),
                      json_read::required("args", &T::args), json_read::defaulted("env", &T::env)};
  }
  bool operator==(const StdioConnectConfig&) const = default;
};

// A server reached over HTTP with server-sent events.
struct SseConnectConfig {
  std::string url;
  std::map<std::string, std::string> headers;

  static constexpr std::string_view json_name = "SseConnectConfig";
  static constexpr auto json_fields() {
    using T = SseConnectConfig;
    return std::tuple{json_read::required("url", &T::url),
                      json_read::defaulted("headers", &T::headers)};
  }
  bool operator==(const SseConnectConfig&) const = default;
};

// How an MCP server is reached; untagged in JSON, stdio tried first.
struct McpConnectTransport {
  std::variant<StdioConnectConfig, SseConnectConfig> value;

  static constexpr std::string_view json_name = "McpConnectTransport";
  bool operator==(const McpConnectTransport&) const = default;
};

// The transport as a JSON object: no tag; `env` and `headers` only when not empty.
nlohmann::json to_json(const McpConnectTransport& transport);

// One manually added server: the value under its name in the store `mcp.json`.
struct ExternalMcpMeta {
  std::string name;
  bool enabled = false;
  McpConnectTransport configure;

  static constexpr std::string_view json_name = "ExternalMcpMeta";
  static constexpr auto json_fields() {
    using T = ExternalMcpMeta;
    return std::tuple{json_read::required("name", &T::name),
                      json_read::required("enabled", &T::enabled),
                      json_read::required("configure", &T::configure)};
  }
  bool operator==(const ExternalMcpMeta&) const = default;
};

}  // namespace ambrin
