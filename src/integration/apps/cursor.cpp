#include "integration/apps/app_list.hpp"

namespace ambrin::integration {

const ClientFacts& CursorApp::facts() const {
  // Cursor's own file, unrelated to the program's store of the same name.
  static constexpr ClientFacts kFacts{"cursor", "Cursor", "mcp.json", TransportType::Sse};
  return kFacts;
}

std::filesystem::path CursorApp::app_dir(const AppPaths& paths) const {
  return paths.home / ".cursor";
}

}  // namespace ambrin::integration
