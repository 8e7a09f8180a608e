#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "util/result.hpp"

namespace ambrin {

// The folders the program reads and writes. Built once from the environment
// at start, then passed to whoever needs a folder, so tests can point every
// folder at a temporary one.
struct AppPaths {
  std::filesystem::path home;            // the user's home folder; empty when HOME is not set
  std::filesystem::path data_home;       // $XDG_DATA_HOME (~/.local/share)
  std::filesystem::path config_home;     // $XDG_CONFIG_HOME (~/.config)
  std::filesystem::path executable_dir;  // the folder of the running executable
  std::string identifier;                // the application identifier
  // The executable's folder as entries written for other programs name it, when it differs
  // from executable_dir: the installed program's link (see installed_program_link).
  std::filesystem::path stable_executable_dir;

  // Per-user state: catalogue cache, gateway files, server packages.
  std::filesystem::path app_data() const { return data_home / identifier; }
  // The program's own config folder, where the stores live.
  std::filesystem::path app_config_dir() const { return config_home / identifier; }
  std::filesystem::path log_dir() const { return app_data() / "logs"; }
  // The resource folder is the executable's folder; delivered files lie in its `resources`.
  std::filesystem::path resource_dir() const { return executable_dir; }
  std::filesystem::path resources() const { return executable_dir / "resources"; }
  // These folders with the executable's folder named as it stays valid across installs, for
  // paths that other programs keep, such as a client's entry that starts the gateway.
  AppPaths stable() const;
};

using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;

// The process environment as an EnvLookup.
EnvLookup process_env();

// Builds the folders from XDG variables and HOME (XDG defaults when unset or
// relative); fails only when a folder without its XDG variable needs HOME.
Result<AppPaths> app_paths_from(const EnvLookup& env, std::filesystem::path executable_dir,
                                std::string identifier);

// The folder of the running executable (/proc/self/exe).
Result<std::filesystem::path> executable_dir();

// An installed program runs from <root>/releases/<tree>, which a later install removes, while
// the link <root>/current always names the installed tree: for such an `executable_dir` (links
// resolved) that link, else nothing (a build tree, say).
std::optional<std::filesystem::path> installed_program_link(
    const std::filesystem::path& executable_dir);

}  // namespace ambrin
