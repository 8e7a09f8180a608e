/*
 * Replaces or deletes one server's package folder under the package cache. Installing checks the
 * id and package name first, because the id becomes part of a path that is deleted recursively; it
 * then empties the folder and starts the runtime's installer with that folder as working
 * directory. The child's events are read on the calling thread, which blocks until the installer
 * terminates or its events end.
 */
#include "mcp/server_install.hpp"

#include <system_error>

#include "mcp/gateway_env.hpp"
#include "mcp/gateway_paths.hpp"
#include "platform/log.hpp"
#include "sidecar/nodejs/node_sidecar.hpp"
#include "util/text.hpp"

namespace ambrin::mcp {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<spdlog::logger> logger() {
  return log::get("ambrin_client_lib::mcp::gateway");
}

// The reason goes to the log alone; the caller sees only "failed", and the progress sink is not
// told.
std::string failed(const std::string& reason) {
  logger()->error("Failed to install server: {}", reason);
  return "failed";
}

fs::path package_dir(const McpContext& context, std::string_view id) {
  const auto dir = package_cache_dir(context.paths) / std::string(id);
  logger()->info("package_path: {}", debug_quoted(utf8_lossy(dir.string())));
  return dir;
}

}  // namespace

// Keeps `cache / id` exactly one level below the cache: "tool" passes, while "..", "a/b" and the
// empty id, which would name the cache itself, are refused.
bool is_single_folder_name(std::string_view id) {
  // A NUL would cut the path short in the system calls: "..\0x" must not pass as a folder name.
  constexpr std::string_view kSeparators("/\\:\0", 4);
  // The view was built with length 4, so the NUL counts as one of the characters searched for.
  return !id.empty() && id != "." && id != ".." &&
         id.find_first_of(kSeparators) == std::string::npos;
}

// One character outside the list refuses the whole name: "@scope/tool_1.2" passes, "tool name"
// fails at the space.
bool is_safe_package_name(std::string_view package) {
  if (package.empty()) return false;
  for (char c : package) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') ||
                         std::string_view("@/._-~").find(c) != std::string_view::npos;
    if (!allowed) return false;
  }
  return true;
}

std::string install_server(const McpContext& context, std::string_view id, std::string_view type,
                           std::string_view package, const ProgressSink& progress) {
  if (!is_single_folder_name(id)) return failed("the id cannot name a folder");
  if (!is_safe_package_name(package)) return failed("the package name holds other characters");
  const auto dir = package_dir(context, id);

  std::error_code ec;
  // A folder that does not exist is no error here, so a first installation takes the same path.
  // From this point the old package is gone, and a later failure does not bring it back.
  fs::remove_all(dir, ec);
  if (ec) return failed(ec.message());
  fs::create_directories(dir, ec);
  if (ec) return failed(ec.message());

  (void)sidecar::NodeSidecar().prepare();
  const auto runtime = sidecar::sidecar_for_type(type);
  if (!runtime) return failed("no runtime serves the type " + debug_quoted(type));
  auto installer = runtime->install_command(context.paths, std::string(package));
  if (!installer) return failed(installer.error());
  auto env = gateway_env(context);
  if (!env) return failed(env.error());
  auto child = platform::spawn_child({.program = installer->program,
                                      .args = installer->args,
                                      .env = to_entries(*env),
                                      .working_dir = dir});
  if (!child) return failed(child.error());

  auto log = logger();
  using Kind = platform::ChildEvent::Kind;
  while (auto event = child->events.next()) {
    switch (event->kind) {
      case Kind::Stderr:
        log->info("stderr: {}", event->text);
        progress(event->text);
        break;
      case Kind::Stdout:
        log->info("stdout: {}", event->text);
        progress(event->text);
        break;
      case Kind::Error:
        log->info("err: {}", event->text);
        progress(event->text);
        break;
      // Returns at the child's end, so lines that arrive after this event are not passed on.
      case Kind::Terminated: {
        const auto code = event->exit_code;
        log->info("exit: {}",
                  debug_optional(code ? std::optional(std::to_string(*code)) : std::nullopt));
        progress("exit: " + std::to_string(code.value_or(0)));
        // An absent code, as after death by a signal, does not equal 0 and therefore counts as
        // "failed".
        return code == 0 ? "installed" : "failed";
      }
    }
  }
  return "installed";
}

// An id that cannot name a folder is skipped before any path is built, and a failed removal is
// only logged.
std::string uninstall_server(const McpContext& context, std::string_view id) {
  if (is_single_folder_name(id)) {
    std::error_code ec;
    fs::remove_all(package_dir(context, id), ec);
    if (ec) logger()->error("Failed to remove the package folder: {}", ec.message());
  }
  return "uninstalled";
}

}  // namespace ambrin::mcp
