#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app_paths.hpp"
#include "platform/restart.hpp"
#include "platform/uri_launcher.hpp"
#include "shell/facilities/event_hub.hpp"
#include "shell/facility.hpp"
#include "shell/resource_table.hpp"
#include "shell/window.hpp"
#include "util/result.hpp"

// The facilities the pages call, one source each; `add_shell_facilities` adds them all.
namespace ambrin::shell {

struct AppIdentity {
  std::string name;           // "Ambrin"
  std::string version;        // "0.5.1"
  std::string identifier;     // the reverse-domain application identifier
  std::string shell_version;  // the version of the web engine the shell runs on
};

// "plugin:app|name", "version", "identifier" and "shell_version".
void add_app_facility(FacilityRegistry& registry, const AppIdentity& identity);

// "plugin:event|listen", "unlisten", "emit" and "emit_to" over the pages' listeners.
void add_event_facility(FacilityRegistry& registry, EventHub& events);

// How the window facility reaches the windows; called on the main thread.
struct WindowAccess {
  std::function<WindowPtr(const std::string& label)> find;
  std::function<std::vector<WindowPtr>()> all;
  // "light" or "dark": the desktop's preference.
  std::function<std::string()> theme;
};

// "plugin:window|...": the reading operations, `set_title`, and the two the drag regions
// use, `start_dragging` and `internal_toggle_maximize`. Each acts on the window `label`
// names, else on the caller's own.
void add_window_facility(FacilityRegistry& registry, WindowAccess windows);

// Runs blocking work off the main thread.
using Spawn = std::function<void(std::function<void()>)>;

// "plugin:http|fetch", "fetch_send", "fetch_read_body" and "fetch_cancel": HTTP requests on
// behalf of a page, only within the HTTP scope (plain HTTP to localhost).
void add_http_facility(FacilityRegistry& registry, ResourceTable& resources, Spawn spawn);

// What a restart starts: the program as it was started, or the one an update installed.
using NextStart = std::function<ProgramStart()>;

// "plugin:process|restart": runs `before` (saving what must not be lost), then starts
// `next()` afresh in place of this process.
void add_process_facility(FacilityRegistry& registry, NextStart next, std::function<void()> before);

// What the shell's `open` accepts: an address beginning with "http://", "https://",
// "mailto:" or "tel:" and something after it.
bool shell_open_allows(std::string_view address);

// "plugin:shell|open" and "plugin:opener|open_url" / "reveal_item_in_dir": opening clicked
// links with the user's default programs, each within its scope.
void add_opener_facilities(FacilityRegistry& registry, UriLauncher launch);

// "plugin:log|log": a page's log record, written to the program's log under the target
// "webview" (or "webview:<location>").
void add_log_facility(FacilityRegistry& registry);

// From now on every log line also goes to the file "<product name>.log" in the log folder.
Result<void> open_program_log(const AppPaths& paths, const std::string& product_name);

}  // namespace ambrin::shell

namespace ambrin::embedded {

// Page scripts embedded at build time (src/shell/scripts): the shell's and the link
// opener's handling of link clicks.
std::string_view shell_links_script();
std::string_view opener_links_script();

}  // namespace ambrin::embedded
