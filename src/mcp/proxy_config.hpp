#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace ambrin::mcp {

// A server that the gateway starts.
struct ProxyStdioServer {
  std::string id;
  std::string command;
  std::string package;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;

  bool operator==(const ProxyStdioServer&) const = default;
};

// A remote server that the gateway reaches over SSE.
struct ProxySseServer {
  std::string id;
  std::string url;
  std::map<std::string, std::string> headers;

  bool operator==(const ProxySseServer&) const = default;
};

using ProxyServerConfig = std::variant<ProxyStdioServer, ProxySseServer>;

// The gateway configuration document.
struct ProxyConfig {
  std::vector<ProxyServerConfig> servers;
};

// The file text: two-space pretty print, keys in declaration order, `env` and
// `headers` only when not empty, no final line break. Ill-formed UTF-8 becomes U+FFFD.
std::string to_config_text(const ProxyConfig& config);

}  // namespace ambrin::mcp
