#pragma once

#include <filesystem>
#include <string>

#include "mcp/context.hpp"
#include "support/scratch_dir.hpp"

namespace ambrin::testing {

// A program laid out in a scratch folder: the executable's folder `app` with
// resources/versions.json, and the user folders beside it. The context has a
// fixed time zone, the real clock unless a test sets another, and a marker
// value of this test process alone, so that no other process is ever killed.
struct RuntimeHome {
  ScratchDir dir;
  mcp::McpContext context;

  explicit RuntimeHome(const std::string& gateway_version = "1.2.3",
                       const std::string& node_version = "22.24.0") {
    context.paths = AppPaths{.home = dir / "home",
                             .data_home = dir / "data",
                             .config_home = dir / "config",
                             .executable_dir = dir / "app",
                             .identifier = "com.ambrin.test"};
    context.environment = platform::own_environment();
    context.time_zone = [] { return Result<std::string>("Etc/UTC"); };
    context.now = [] { return std::chrono::system_clock::now(); };
    context.managed_by = "AmbrinTest-" + std::to_string(::getpid()) + "-";
    write_versions(gateway_version, node_version);
  }

  void write_versions(const std::string& gateway_version, const std::string& node_version) {
    write_file(dir / "app/resources/versions.json", R"({"uv": "0.9.5", "node": ")" + node_version +
                                                        R"(", "gateway": ")" + gateway_version +
                                                        "\"}");
    node_version_ = node_version;
  }

  // The version of the Node.js runtime the build assembled; empty when none.
  static std::string built_node_version() {
    for (const auto& item : std::filesystem::directory_iterator(built_node_dir())) {
      const auto name = item.path().filename().string();
      if (name.starts_with("node-") && name.ends_with("-linux-x64")) {
        return name.substr(5, name.size() - 5 - 10);
      }
    }
    return "";
  }
  // Points this program's Node.js runtime at the one the build assembled.
  void link_built_node() const {
    std::filesystem::create_directories(dir / "app/resources");
    std::filesystem::create_symlink(built_node_dir(), dir / "app/resources/node");
  }

  const AppPaths& paths() const { return context.paths; }
  std::filesystem::path node_dir() const {
    return dir / ("app/resources/node/node-" + node_version_ + "-linux-x64/bin");
  }

 private:
  static std::filesystem::path built_node_dir() {
    return std::filesystem::path(AMBRIN_BUILD_DIR) / "resources/node";
  }
  std::string node_version_;
};

}  // namespace ambrin::testing
