#pragma once

#include <optional>

#include "core/versions.hpp"
#include "sidecar/sidecar.hpp"

namespace ambrin::sidecar {

// The delivered Node.js runtime, for catalogue entries of type "javascript".
// Built without versions it reads versions.json on every call; a caller doing
// many lookups in one go (a gateway configuration write) gives the versions it
// read once.
class NodeSidecar final : public Sidecar {
 public:
  NodeSidecar() = default;
  explicit NodeSidecar(Versions versions) : versions_(std::move(versions)) {}
  std::set<std::string> languages() const override;
  // resources/node/node-<node version>-linux-x64/bin; logged on every call.
  Result<std::filesystem::path> runtime_dir(const AppPaths& paths) const override;
  Result<std::filesystem::path> executable(const AppPaths& paths) const override;
  Result<CommandMap> commands(const AppPaths& paths) const override;
  Result<void> prepare() const override;
  Result<SidecarCommand> install_command(const AppPaths& paths,
                                         const std::string& package) const override;
  Result<SidecarCommand> launch_command(const AppPaths& paths,
                                        const std::filesystem::path& package_dir,
                                        const std::string& package) const override;

 private:
  Result<Versions> versions(const AppPaths& paths) const;
  Result<std::string> runtime_dir_text(const AppPaths& paths) const;
  Result<std::string> executable_text(const AppPaths& paths) const;

  std::optional<Versions> versions_;
};

}  // namespace ambrin::sidecar
