#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/versions.hpp"
#include "platform/app_paths.hpp"
#include "util/result.hpp"

namespace ambrin::sidecar {

// A program and its arguments, as a runtime builds them.
struct SidecarCommand {
  std::string program;
  std::vector<std::string> args;
  bool operator==(const SidecarCommand&) const = default;
};

using CommandMap = std::map<std::string, std::filesystem::path>;

// A delivered language runtime. It only locates its files and builds command
// lines; its callers run them. Implementations hold no state.
class Sidecar {
 public:
  virtual ~Sidecar() = default;
  // The catalogue types the runtime serves.
  virtual std::set<std::string> languages() const = 0;
  virtual Result<std::filesystem::path> runtime_dir(const AppPaths& paths) const = 0;
  virtual Result<std::filesystem::path> executable(const AppPaths& paths) const = 0;
  // Command name to program path.
  virtual Result<CommandMap> commands(const AppPaths& paths) const = 0;
  // Work needed before an install; none for the delivered runtimes.
  virtual Result<void> prepare() const = 0;
  // Installs `package` into the working folder it is run in.
  virtual Result<SidecarCommand> install_command(const AppPaths& paths,
                                                 const std::string& package) const = 0;
  // Starts the package installed in `package_dir`.
  virtual Result<SidecarCommand> launch_command(const AppPaths& paths,
                                                const std::filesystem::path& package_dir,
                                                const std::string& package) const = 0;
};

// Every runtime, always in this order: Node.js, then uv. With `versions`
// given, the runtimes use them instead of reading versions.json.
std::vector<std::unique_ptr<Sidecar>> all_sidecars(const std::optional<Versions>& versions = {});

// The runtime folders in that order.
Result<std::vector<std::filesystem::path>> sidecar_runtime_dirs(
    const AppPaths& paths, const std::optional<Versions>& versions = {});

// The first runtime serving the catalogue type (exact text); none when no runtime does.
std::unique_ptr<Sidecar> sidecar_for_type(std::string_view type,
                                          const std::optional<Versions>& versions = {});

// The commands of all runtimes in one map.
Result<CommandMap> sidecar_commands(const AppPaths& paths,
                                    const std::optional<Versions>& versions = {});

}  // namespace ambrin::sidecar
