/*
 * Works out the program's folders from an environment lookup and the executable's location. The
 * lookup is passed in, so the folder rules do not depend on the real process environment.
 */
#include "platform/app_paths.hpp"

#include <cstdlib>
#include <system_error>

namespace ambrin {

EnvLookup process_env() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    // Keeps an unset variable apart from one set to empty text; the folder rules below treat both
    // alike.
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

Result<AppPaths> app_paths_from(const EnvLookup& env, std::filesystem::path executable_dir,
                                std::string identifier) {
  AppPaths paths;
  auto home = env("HOME");
  if (home && !home->empty()) paths.home = *home;
  // The XDG rules ignore relative paths; only a folder that falls back to HOME needs it.
  auto xdg = [&](const char* name, const char* fallback) -> Result<std::filesystem::path> {
    auto value = env(name);
    if (value && !value->empty() && std::filesystem::path(*value).is_absolute()) {
      return std::filesystem::path(*value);
    }
    // With HOME=/home/u and XDG_DATA_HOME=data, the relative value is ignored and the result is
    // /home/u/.local/share.
    if (paths.home.empty()) return err("HOME is not set");
    return paths.home / fallback;
  };
  auto data_home = xdg("XDG_DATA_HOME", ".local/share");
  if (!data_home) return data_home.error_value();
  auto config_home = xdg("XDG_CONFIG_HOME", ".config");
  if (!config_home) return config_home.error_value();
  paths.data_home = std::move(*data_home);
  paths.config_home = std::move(*config_home);
  paths.executable_dir = std::move(executable_dir);
  paths.identifier = std::move(identifier);
  return paths;
}

// Works on a copy; without a stable folder the copy equals the original.
AppPaths AppPaths::stable() const {
  AppPaths paths = *this;
  if (!stable_executable_dir.empty()) paths.executable_dir = stable_executable_dir;
  return paths;
}

Result<std::filesystem::path> executable_dir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return err("cannot resolve the executable: " + ec.message());
  return exe.parent_path();
}

// For /opt/app/releases/r1 this gives /opt/app/current, provided that is a symbolic link; its
// target is not checked. A failed check also gives nothing.
std::optional<std::filesystem::path> installed_program_link(
    const std::filesystem::path& executable_dir) {
  const auto releases = executable_dir.parent_path();
  if (releases.filename() != "releases") return std::nullopt;
  auto link = releases.parent_path() / "current";
  std::error_code ec;
  if (!std::filesystem::is_symlink(link, ec)) return std::nullopt;
  return link;
}

}  // namespace ambrin
