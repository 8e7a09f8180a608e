/*
 * Supplies the two pieces ConfigFileApp asks for, which together name
 * .codeium/windsurf/mcp_config.json below the home folder.
 */
#include "integration/apps/app_list.hpp"

namespace ambrin::integration {

const ClientFacts& WindsurfApp::facts() const {
  static constexpr ClientFacts kFacts{"windsurf", "Windsurf", "mcp_config.json",
                                      TransportType::Stdio};
  return kFacts;
}

std::filesystem::path WindsurfApp::app_dir(const AppPaths& paths) const {
  return paths.home / ".codeium" / "windsurf";
}

}  // namespace ambrin::integration
