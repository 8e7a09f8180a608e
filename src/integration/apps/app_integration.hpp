#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.hpp"
#include "platform/app_paths.hpp"
#include "util/result.hpp"

namespace ambrin::integration {

// How a client reaches the gateway: it starts the gateway itself and talks
// over standard input and output, or it connects to the running gateway's
// SSE endpoint.
enum class TransportType { Stdio, Sse };

// The state of one client application, read from the disk when asked.
struct AppInfo {
  std::string id;
  std::string name;
  bool enabled = false;    // its configuration file holds the program's entry
  bool available = false;  // its folder exists: the client is installed
  TransportType transport_type = TransportType::Stdio;
  bool operator==(const AppInfo&) const = default;
};

// Members in field order; the list written compactly with dump().
nlohmann::ordered_json to_json(const AppInfo& info);
nlohmann::ordered_json to_json(const std::vector<AppInfo>& infos);

// One supported client application. Implementations hold no data.
class AppIntegration {
 public:
  virtual ~AppIntegration() = default;
  virtual std::string id() const = 0;
  virtual TransportType transport_type() const = 0;
  virtual AppInfo info(const AppPaths& paths) const = 0;
  // The program's entry in the client's file as it stands; none when there is none.
  virtual std::optional<McpConnectTransport> entry(const AppPaths& paths) const = 0;
  // Writes the program's entry, the transport's JSON form, into the client's file.
  virtual Result<void> connect(const AppPaths& paths,
                               const McpConnectTransport& transport) const = 0;
  // Removes the program's entry; a missing file is left missing.
  virtual Result<void> disconnect(const AppPaths& paths) const = 0;
};

// What sets one client apart from the others.
struct ClientFacts {
  std::string_view id;
  std::string_view name;
  std::string_view config_file;  // the file name inside the client's folder
  TransportType transport_type;
};

// A client whose MCP servers live in one JSON file in its own folder; the
// three supported clients differ only in their facts and folder.
class ConfigFileApp : public AppIntegration {
 public:
  std::string id() const final;
  TransportType transport_type() const final;
  AppInfo info(const AppPaths& paths) const final;
  std::optional<McpConnectTransport> entry(const AppPaths& paths) const final;
  Result<void> connect(const AppPaths& paths, const McpConnectTransport& transport) const final;
  Result<void> disconnect(const AppPaths& paths) const final;

 protected:
  virtual const ClientFacts& facts() const = 0;
  // The client's own folder; only built, neither checked nor created.
  virtual std::filesystem::path app_dir(const AppPaths& paths) const = 0;

 private:
  std::filesystem::path config_path(const AppPaths& paths) const;
};

}  // namespace ambrin::integration
