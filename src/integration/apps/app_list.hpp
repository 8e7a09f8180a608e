#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "integration/apps/app_integration.hpp"

namespace ambrin::integration {

// The supported clients, each in its own source.
class ClaudeApp final : public ConfigFileApp {
 protected:
  const ClientFacts& facts() const override;
  std::filesystem::path app_dir(const AppPaths& paths) const override;
};

class WindsurfApp final : public ConfigFileApp {
 protected:
  const ClientFacts& facts() const override;
  std::filesystem::path app_dir(const AppPaths& paths) const override;
};

class CursorApp final : public ConfigFileApp {
 protected:
  const ClientFacts& facts() const override;
  std::filesystem::path app_dir(const AppPaths& paths) const override;
};

using AppList = std::vector<std::unique_ptr<AppIntegration>>;

// Claude Desktop, Windsurf and Cursor, always all three in this order; built
// afresh for each use.
AppList app_list();

// The state of every client, in list order, read from the disk now.
std::vector<AppInfo> app_infos(const AppPaths& paths);

// The first client whose id equals `id` byte for byte, or null.
std::unique_ptr<AppIntegration> find_app(AppList apps, std::string_view id);

}  // namespace ambrin::integration
