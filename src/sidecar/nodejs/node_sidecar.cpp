/*
 * Locates the Node.js runtime below the executable's folder and builds the commands that install
 * and start packages with it. The folder is worked out as text first: runtime_dir_text gets the
 * version and joins the names, executable_text adds the program to that, and the methods returning
 * paths convert the finished text. If the versions can't be had, the error is handed up unchanged
 * through each of these steps.
 */
#include "sidecar/nodejs/node_sidecar.hpp"

#include "platform/conventions.hpp"
#include "platform/log.hpp"
#include "sidecar/command_line.hpp"
#include "sidecar/nodejs/entry_script.hpp"
#include "util/text.hpp"

namespace ambrin::sidecar {
namespace {

const platform::Conventions& conventions() {
  return platform::host_conventions();
}

// The lookup by name runs on the first call only; later calls reuse the handle kept in the static.
spdlog::logger& logger() {
  static const auto logger = log::get("ambrin_client_lib::sidecar::nodejs::windows");
  return *logger;
}

}  // namespace

std::set<std::string> NodeSidecar::languages() const {
  return {"javascript"};
}

Result<Versions> NodeSidecar::versions(const AppPaths& paths) const {
  // Versions given at construction win. Otherwise the result of the read is not kept in versions_,
  // so the next call reads again and can fail on its own.
  if (versions_) return *versions_;
  return read_versions(paths);
}

// The folder as path text, built without std::filesystem::path's parse into pieces at every
// step: a gateway configuration write asks for it once per Node.js server.
Result<std::string> NodeSidecar::runtime_dir_text(const AppPaths& paths) const {
  auto versions = this->versions(paths);
  if (!versions) return versions.error_value();
  std::string dir = paths.executable_dir.native();
  append_name(dir, "resources");
  append_name(dir, "node");
  append_name(dir, node_runtime_folder_name(conventions(), versions->node));
  // Joining an empty name would still put a "/" at the end of the folder, so the step is skipped
  // when the platform has no programs folder.
  if (!conventions().node_programs.empty()) append_name(dir, conventions().node_programs);
  logger().info("Detect node runtime path: {}", debug_quoted(utf8_lossy(dir)));
  return dir;
}

Result<std::string> NodeSidecar::executable_text(const AppPaths& paths) const {
  auto dir = runtime_dir_text(paths);
  if (!dir) return dir;
  append_name(*dir, "node" + std::string(conventions().executable_suffix));
  return dir;
}

Result<std::filesystem::path> NodeSidecar::runtime_dir(const AppPaths& paths) const {
  auto dir = runtime_dir_text(paths);
  if (!dir) return dir.error_value();
  return std::filesystem::path(std::move(*dir));
}

Result<std::filesystem::path> NodeSidecar::executable(const AppPaths& paths) const {
  auto node = executable_text(paths);
  if (!node) return node.error_value();
  return std::filesystem::path(std::move(*node));
}

Result<CommandMap> NodeSidecar::commands(const AppPaths& paths) const {
  // Both calls build the folder text, so without given versions this asks for them twice, and the
  // folder is logged twice.
  auto node = executable(paths);
  if (!node) return node.error_value();
  auto dir = runtime_dir(paths);
  if (!dir) return dir.error_value();
  return CommandMap{{"node", *node}, {"npm", *dir / "npm"}, {"npx", *dir / "npx"}};
}

Result<void> NodeSidecar::prepare() const {
  return {};
}

Result<SidecarCommand> NodeSidecar::install_command(const AppPaths& paths,
                                                    const std::string& package) const {
  auto dir = runtime_dir_text(paths);
  if (!dir) return dir.error_value();
  // The command holds UTF-8 text, so ill-formed bytes in the folder are replaced here; runtime_dir
  // keeps them as they are.
  return node_install_command(conventions(), utf8_lossy(*dir), package);
}

Result<SidecarCommand> NodeSidecar::launch_command(const AppPaths& paths,
                                                   const std::filesystem::path& package_dir,
                                                   const std::string& package) const {
  // The script is resolved first, so a package whose manifest can't be read or parsed fails before
  // the runtime folder is looked up or logged.
  auto script = node_entry_script(package_dir, package);
  if (!script) return script.error_value();
  auto node = executable_text(paths);
  if (!node) return node.error_value();
  return SidecarCommand{utf8_lossy(*node), {utf8_lossy(*script)}};
}

}  // namespace ambrin::sidecar
