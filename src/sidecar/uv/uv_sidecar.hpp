#pragma once

#include "sidecar/sidecar.hpp"

namespace ambrin::sidecar {

// The delivered uv programs beside the executable, for catalogue entries of type "python".
class UvSidecar final : public Sidecar {
 public:
  std::set<std::string> languages() const override;
  Result<std::filesystem::path> runtime_dir(const AppPaths& paths) const override;
  Result<std::filesystem::path> executable(const AppPaths& paths) const override;
  Result<CommandMap> commands(const AppPaths& paths) const override;
  Result<void> prepare() const override;
  Result<SidecarCommand> install_command(const AppPaths& paths,
                                         const std::string& package) const override;
  // The package's program in its virtual environment; no file is read.
  Result<SidecarCommand> launch_command(const AppPaths& paths,
                                        const std::filesystem::path& package_dir,
                                        const std::string& package) const override;
};

}  // namespace ambrin::sidecar
