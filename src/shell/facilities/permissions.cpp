/*
 * Decides whether a page's call to a facility operation goes through, and which addresses two of
 * the facilities may reach. The grant table is flattened once into a sorted list of full
 * identifiers, and check_permission searches that list, then also requires a granted window and
 * the local origin. The two scope functions are separate: they look only at an address, not at who
 * asks, so passing one says nothing about the permission check.
 */
#include "shell/facilities/permissions.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "shell/origin.hpp"

namespace ambrin::shell {
namespace {

// The views point at string literals in the table below, which live as long as the program; a view
// of a temporary string would dangle.
struct FacilityGrant {
  std::string_view facility;
  std::vector<std::string_view> operations;
};

// The resolved grant, facility by facility.
const std::vector<FacilityGrant>& grant_table() {
  // Built on the first call and shared afterwards. The order of rows and operations is free,
  // because granted_operations sorts the finished identifiers.
  static const std::vector<FacilityGrant> table = {
      {"app", {"identifier", "name", "version", "shell_version"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"http", {"fetch", "fetch_cancel", "fetch_read_body", "fetch_send"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"log", {"log"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"opener", {"open_url", "reveal_item_in_dir"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"process", {"restart"}},
      {"resources", {"close"}},
      {"shell", {"open"}},
      {"store",
       {"clear", "delete", "entries", "get", "get_store", "has", "keys", "length", "load", "reload",
        "reset", "save", "set", "values"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
        "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
        "set_visible"}},
      {"updater", {"check", "download", "download_and_install", "install"}},
      {"webview",
       {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window",
       {"available_monitors",
        "current_monitor",
        "cursor_position",
        "get_all_windows",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "scale_factor",
        "set_title",
        "start_dragging",
        "theme",
        "title"}},
  };
  return table;
}

// Labels are compared whole and case-sensitively, so a window with another label is refused every
// facility operation until it is added here.
constexpr std::array<std::string_view, 2> kGrantedWindows = {"main", "settings"};

// substr clamps to the text's length, so a text shorter than the prefix compares unequal instead
// of reading past its end.
bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The casts matter: std::tolower is undefined for negative values, which a plain char holds for
// bytes above 0x7f on many platforms.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Joins each facility with its operations, so the row "log" with "log" becomes "plugin:log|log".
// The list is built once, and callers share the same vector.
const std::vector<std::string>& granted_operations() {
  static const std::vector<std::string> identifiers = [] {
    std::vector<std::string> all;
    for (const auto& grant : grant_table()) {
      for (auto op : grant.operations) {
        all.push_back("plugin:" + std::string(grant.facility) + "|" + std::string(op));
      }
    }
    // check_permission uses a binary search, which gives wrong answers on an unsorted list.
    std::sort(all.begin(), all.end());
    return all;
  }();
  return identifiers;
}

Result<void> check_permission(const Invocation& invocation) {
  const auto& granted = granted_operations();
  bool known = std::binary_search(granted.begin(), granted.end(), invocation.command);
  bool window = std::find(kGrantedWindows.begin(), kGrantedWindows.end(),
                          invocation.window_label) != kGrantedWindows.end();
  if (known && window && invocation.origin == kLocalOrigin) return {};
  // The same text answers all three kinds of refusal, so it does not tell whether the operation,
  // the window or the origin was at fault.
  return err("Command " + invocation.command + " not allowed by ACL");
}

bool http_scope_allows(std::string_view url) {
  // Parsed rather than matched as text, so "http://localhost:80@elsewhere/" is not taken
  // for localhost.
  if (url.size() < 7 || !iequals(url.substr(0, 7), "http://")) return false;
  // Spaces, control characters and backslashes are refused outright, since URL parsers disagree
  // about them: browsers read a backslash in an HTTP address as a slash, which would move the end
  // of the host.
  if (std::any_of(url.begin(), url.end(),
                  [](unsigned char c) { return c <= 0x20 || c == 0x7f || c == '\\'; })) {
    return false;
  }
  auto rest = url.substr(7);
  auto authority = rest.substr(0, rest.find_first_of("/?#"));
  // The host follows the last "@"; what stands before it is user information.
  // "localhost:80@elsewhere" leaves "elsewhere", which the host test refuses.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority = authority.substr(at + 1);
  }
  auto colon = authority.find(':');
  auto host = authority.substr(0, colon);
  if (!iequals(host, "localhost")) return false;
  if (colon == std::string_view::npos) return true;
  auto port = authority.substr(colon + 1);
  return std::all_of(port.begin(), port.end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool opener_scope_allows(std::string_view url) {
  constexpr std::array<std::string_view, 4> allowed = {"mailto:", "tel:", "http://", "https://"};
  return std::any_of(allowed.begin(), allowed.end(),
                     [&](std::string_view prefix) { return starts_with(url, prefix); });
}

}  // namespace ambrin::shell
