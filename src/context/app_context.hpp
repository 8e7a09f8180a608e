#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/asset_table.hpp"

namespace ambrin::context {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string text() const;
};

enum class TitleBarStyle { Visible, Transparent, Overlay };

// A declared window; members left unset keep the shell's defaults.
struct WindowConfig {
  std::string label;
  std::string url;  // application path, resolved against the page origin
  std::string title;
  double width = 800;  // logical pixels
  double height = 600;
  std::optional<double> min_width, min_height;
  std::optional<double> max_width, max_height;
  std::optional<double> x, y;
  bool create = true;
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool focus = true;
  bool visible = true;
  bool shadow = true;
  bool drag_drop_enabled = true;
  bool allow_link_preview = true;
  bool hidden_title = false;
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;
  bool transparent = false;
  bool fullscreen = false;
  bool maximized = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  bool accept_first_mouse = false;
  bool incognito = false;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  bool javascript_disabled = false;
  bool disable_input_accessory_view = false;
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;  // Base64 of a minisign public-key file
  // Certificates trusted for the endpoint and the downloads; empty: the system's.
  std::string ca_file;
};

// Settings of the build and the package; only the external programs matter at run time.
struct BuildSettings {
  std::string dev_url;
  std::string frontend_dist;
  std::vector<std::string> external_bin;
  std::vector<std::string> icons;
};

// An image as 8-bit RGBA rows, top to bottom.
struct Icon {
  std::string_view rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct SecuritySettings {
  std::optional<std::string> csp;  // none: pages are served exactly as built
  std::optional<std::string> dev_csp;
  bool freeze_prototype = false;
  bool asset_protocol_enabled = false;
  std::vector<std::string> asset_protocol_scope;
  bool global_api = false;  // no shell object is exposed to pages
  bool isolation = false;
};

// The program's whole compiled-in configuration; built once, never changed.
struct AppContext {
  std::string product_name;
  Version version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  UpdaterSettings updater;
  BuildSettings build;
  Icon window_icon;  // every window's icon
  SecuritySettings security;
  AssetTable assets;

  const WindowConfig* window(const std::string& label) const;
};

// Assembles the context from the compiled-in values and the embedded assets.
AppContext build_context();

}  // namespace ambrin::context
