/*
 * Builds the client objects on demand and queries them; they hold no data, so a fresh list behaves
 * like any earlier one.
 */
#include "integration/apps/app_list.hpp"

#include <utility>

namespace ambrin::integration {

AppList app_list() {
  AppList apps;
  apps.push_back(std::make_unique<ClaudeApp>());
  apps.push_back(std::make_unique<WindsurfApp>());
  apps.push_back(std::make_unique<CursorApp>());
  return apps;
}

std::vector<AppInfo> app_infos(const AppPaths& paths) {
  std::vector<AppInfo> infos;
  for (const auto& app : app_list()) infos.push_back(app->info(paths));
  return infos;
}

std::unique_ptr<AppIntegration> find_app(AppList apps, std::string_view id) {
  for (auto& app : apps) {
    // The list came by value, so the clients not returned are destroyed with it.
    if (app->id() == id) return std::move(app);
  }
  return nullptr;
}

}  // namespace ambrin::integration
