/*
 * Declares a client that supplies only its facts and folder and inherits everything else.
 */
#pragma once

#include "integration/apps/app_integration.hpp"

namespace ambrin::integration {

class WindsurfApp final : public ConfigFileApp {
 protected:
  const ClientFacts& facts() const override;
  std::filesystem::path app_dir(const AppPaths& paths) const override;
};

}  // namespace ambrin::integration
