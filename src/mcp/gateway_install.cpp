/*
 * Brings the installed gateway package to the delivered version. It compares the version file with
 * the wanted version, takes a lock file, empties the install folder and follows the Node.js
 * installer to its end while logging its output. The version file is written only after exit code
 * 0. The lock is removed after the run whatever its outcome, since a lock left behind blocks
 * further installs until it is too old. Failures end in the log, and the caller gets the entry
 * script's path either way.
 */
#include "mcp/gateway_install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/versions.hpp"
#include "mcp/gateway_env.hpp"
#include "mcp/gateway_paths.hpp"
#include "platform/file_read.hpp"
#include "platform/file_write.hpp"
#include "platform/log.hpp"
#include "sidecar/nodejs/node_sidecar.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace ambrin::mcp {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

std::shared_ptr<spdlog::logger> logger() {
  return log::get("ambrin_client_lib::mcp::gateway");
}

// A file that is missing, unreadable or not valid UTF-8 gives nullopt, without telling which.
std::optional<std::string> read_text(const fs::path& path) {
  auto text = read_whole_file(path);
  if (!text || !utf8::is_valid(*text)) return std::nullopt;
  return std::move(*text);
}

// An error while looking counts as "not there" rather than throwing.
bool path_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// Writes the whole file, replacing an earlier one; the error is the system's reason.
Result<void> write_text(const fs::path& path, const std::string& text) {
  if (const auto failed = replace_file(path, text, {.mode = std::nullopt}))
    return err(failed.message());
  return {};
}

// Takes the install lock unless a fresh one stands; false when one does.
// A missing lock is created in one step, so that of two calls at the same
// moment only one installs.
Result<bool> take_lock(const fs::path& lock, Clock::time_point now) {
  struct stat info {};
  if (::stat(lock.c_str(), &info) == 0) {
    // Seconds and nanoseconds are added before the cast to the clock's own unit, so the age is not
    // rounded to whole seconds.
    const auto modified = Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds(info.st_mtim.tv_sec) +
        std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    if (install_lock_is_fresh(modified, now)) return false;
  } else if (errno == ENOENT) {
    std::error_code ec;
    // The error is dropped because a folder that could not be made shows as the failure of the
    // open below.
    fs::create_directories(lock.parent_path(), ec);
    // O_EXCL makes the open fail with EEXIST when another call created the file after the stat
    // above; that call then holds the lock.
    const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
    if (errno == EEXIST) return false;
    return err(std::error_code(errno, std::generic_category()).message());
  }
  // A stale lock, or one whose details cannot be read, is taken over.
  auto written = write_text(lock, "");
  if (!written) return written.error_value();
  return true;
}

std::string debug_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += debug_quoted(items[i]);
  }
  return out + "]";
}

// Builds and runs the installer, logging its events; the version file is
// written when it ends with exit code 0.
void run_installer(const McpContext& context, const std::string& version) {
  auto log = logger();
  const auto install_dir = gateway_install_dir(context.paths);
  const sidecar::NodeSidecar node;

  // The package and the install command are settled before the folder is emptied, so when either
  // fails this function has removed nothing.
  auto package = gateway_package_path(context.paths);
  if (!package) {
    log->error("failed to install mcp-gateway. {}", package.error());
    return;
  }
  const std::string package_text = utf8_lossy(package->string());
  log->info("installing mcp-gateway...");
  log->info("package: {}", package_text);

  auto installer = node.install_command(context.paths, package_text);
  if (!installer) {
    log->error("failed to install mcp-gateway. {}", installer.error());
    return;
  }
  log->info("Installer: {}, args: {}", installer->program, debug_list(installer->args));

  std::error_code ec;
  // Emptied so that files of an earlier install cannot mix with the new ones. It has to exist
  // again before the spawn, which uses it as working directory.
  if (path_exists(install_dir)) {
    log->info("Clean gateway install path");
    fs::remove_all(install_dir, ec);
    if (ec) {
      log->error("Failed to clean gateway install path: {}", ec.message());
      return;
    }
  }
  log->info("Create gateway install path: {}", debug_quoted(utf8_lossy(install_dir.string())));
  fs::create_directories(install_dir, ec);
  if (ec) {
    log->error("Failed to create gateway install path: {}", ec.message());
    return;
  }

  auto env = gateway_env(context);
  if (!env) {
    log->error("failed to install mcp-gateway. {}", env.error());
    return;
  }
  // No managed marker is added to the environment here, unlike at a gateway start.
  auto child = platform::spawn_child({.program = installer->program,
                                      .args = installer->args,
                                      .env = to_entries(*env),
                                      .working_dir = install_dir});
  if (!child) {
    log->error("failed to install mcp-gateway. {}", child.error());
    return;
  }
  using Kind = platform::ChildEvent::Kind;
  // Runs until the event stream ends rather than until Terminated, so output that is delivered
  // after the exit event is still logged.
  while (auto event = child->events.next()) {
    switch (event->kind) {
      case Kind::Stderr:
        log->info("stderr: {}", event->text);
        break;
      case Kind::Stdout:
        log->info("stdout: {}", event->text);
        break;
      case Kind::Error:
        log->info("err: {}", event->text);
        break;
      case Kind::Terminated:
        // The exit code is optional: a child that ended without one does not compare equal to 0,
        // so no version is recorded.
        if (event->exit_code == 0) {
          if (auto written = write_text(gateway_version_path(context.paths), version)) {
            log->info("Gateway installed success.");
          } else {
            log->error("Failed to write the gateway version file: {}", written.error());
          }
        }
        log->info("exit: {}",
                  debug_optional(event->exit_code ? std::optional(std::to_string(*event->exit_code))
                                                  : std::nullopt));
        break;
    }
  }
}

}  // namespace

// With the lifetime of 600 seconds, a lock aged exactly 600 seconds still blocks and one aged 601
// does not. The future case is tested first, so a clock set back does not free a lock.
bool install_lock_is_fresh(Clock::time_point modified, Clock::time_point now) {
  return modified > now || now - modified <= kInstallLockLifetime;
}

// `start_gateway` calls this under the `install` mutex, which orders installs within one program;
// the lock file also works between programs that share the data folder. The returned path is no
// sign of success: the script may not exist.
fs::path install_gateway(const McpContext& context) {
  auto log = logger();
  (void)sidecar::NodeSidecar().prepare();
  const auto entry = gateway_entry_script(context.paths);
  const auto version_path = gateway_version_path(context.paths);
  const auto install_dir = gateway_install_dir(context.paths);
  auto versions = read_versions(context.paths);
  if (!versions) {
    log->error("{}", versions.error());
    return entry;
  }
  // Refers into `versions`, which therefore has to live until the installer has run.
  const std::string& wanted = versions->gateway;

  // Both files are needed: a script without a version file, or the reverse, leads to a new
  // install.
  if (path_exists(entry) && path_exists(version_path)) {
    if (auto installed = read_text(version_path)) {
      // Trimmed so that a file holding "1.2.0\n" matches "1.2.0"; any other difference, a lower
      // wanted version included, counts as an upgrade.
      if (trim_ascii_whitespace(*installed) == wanted) {
        log->info("mcp-gateway is already installed, version: {}", *installed);
        return entry;
      }
      log->info("mcp-gateway need upgrade to version: {}", wanted);
      std::error_code ec;
      // The error is not looked at because `run_installer` empties the folder again and reports a
      // failure there.
      fs::remove_all(install_dir, ec);
    }
  }

  const auto lock = gateway_lock_path(context.paths);
  // The context's clock is compared with a file time from the system, so a test clock has to be
  // set in relation to that time.
  auto taken = take_lock(lock, context.now());
  if (!taken) {
    log->error("Failed to write the gateway install lock: {}", taken.error());
    return entry;
  }
  // A fresh lock is no error: this call neither waits for the other install nor removes its lock.
  if (!*taken) return entry;

  // Gives no result, and its failures are plain returns, so the lock removal below follows them
  // too.
  run_installer(context, wanted);

  std::error_code ec;
  if (!fs::remove(lock, ec)) {
    log->error("Failed to remove the gateway install lock: {}",
               ec ? ec.message() : "the lock is gone");
  }
  return entry;
}

}  // namespace ambrin::mcp
