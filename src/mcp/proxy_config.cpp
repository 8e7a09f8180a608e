#include "mcp/proxy_config.hpp"

#include <nlohmann/json.hpp>

namespace ambrin::mcp {
namespace {

// Ordered, so the keys come out in the order the gateway's readers expect.
using Json = nlohmann::ordered_json;

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

Json to_json(const ProxyServerConfig& server) {
  Json entry = Json::object();
  std::visit(Overloaded{[&](const ProxyStdioServer& stdio) {
                          entry["id"] = stdio.id;
                          entry["command"] = stdio.command;
                          entry["package"] = stdio.package;
                          entry["args"] = stdio.args;
                          if (!stdio.env.empty()) entry["env"] = stdio.env;
                        },
                        [&](const ProxySseServer& sse) {
                          entry["id"] = sse.id;
                          entry["url"] = sse.url;
                          if (!sse.headers.empty()) entry["headers"] = sse.headers;
                        }},
             server);
  return entry;
}

}  // namespace

std::string to_config_text(const ProxyConfig& config) {
  Json servers = Json::array();
  for (const auto& server : config.servers) servers.push_back(to_json(server));
  Json document = Json::object();
  document["servers"] = std::move(servers);
  return document.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace ambrin::mcp
