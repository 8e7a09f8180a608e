#include "integration/apps/app_list.hpp"

namespace ambrin::integration {

const ClientFacts& ClaudeApp::facts() const {
  static constexpr ClientFacts kFacts{"claude", "Claude Desktop", "claude_desktop_config.json",
                                      TransportType::Stdio};
  return kFacts;
}

std::filesystem::path ClaudeApp::app_dir(const AppPaths& paths) const {
  // Claude Desktop keeps its settings under the user's configuration base ($XDG_CONFIG_HOME).
  return paths.config_home / "Claude";
}

}  // namespace ambrin::integration
