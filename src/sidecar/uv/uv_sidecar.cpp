/*
 * Locates the uv programs in the executable's own folder and builds the commands that install and
 * start Python packages. Paths are made purely by joining names, with no check that the file
 * exists, so none of these methods returns an error itself; a missing program shows up when the
 * command is run.
 */
#include "sidecar/uv/uv_sidecar.hpp"

#include "platform/conventions.hpp"
#include "sidecar/command_line.hpp"
#include "util/text.hpp"

namespace ambrin::sidecar {
namespace {

const platform::Conventions& conventions() {
  return platform::host_conventions();
}

// The suffix joins the name before the "/" operator is used: with ".exe", "uv" becomes "uv.exe"
// and not a folder holding ".exe".
std::filesystem::path program(const std::filesystem::path& dir, const std::string& name) {
  return dir / (name + std::string(conventions().executable_suffix));
}

}  // namespace

std::set<std::string> UvSidecar::languages() const {
  return {"python"};
}

Result<std::filesystem::path> UvSidecar::runtime_dir(const AppPaths& paths) const {
  return paths.executable_dir;
}

Result<std::filesystem::path> UvSidecar::executable(const AppPaths& paths) const {
  return program(paths.executable_dir, "uv");
}

Result<CommandMap> UvSidecar::commands(const AppPaths& paths) const {
  return CommandMap{{"uv", program(paths.executable_dir, "uv")},
                    {"uvx", program(paths.executable_dir, "uvx")}};
}

Result<void> UvSidecar::prepare() const {
  return {};
}

Result<SidecarCommand> UvSidecar::install_command(const AppPaths& paths,
                                                  const std::string& package) const {
  // The command creates its environment in the working folder, and launch_command looks for
  // ".venv" in package_dir, so both must mean the same folder.
  return uv_install_command(conventions(), utf8_lossy(program(paths.executable_dir, "uv").string()),
                            package);
}

Result<SidecarCommand> UvSidecar::launch_command(const AppPaths&,
                                                 const std::filesystem::path& package_dir,
                                                 const std::string& package) const {
  return venv_launch_command(conventions(), utf8_lossy(package_dir.string()), package);
}

}  // namespace ambrin::sidecar
