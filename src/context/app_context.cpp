/*
 * Assembles the compiled-in configuration from literals, build-time macros and the embedded icon
 * and assets, and finds declared windows by label. build_context() puts the results of the two
 * window builders into the list that AppContext::window() searches, so a window added here has to
 * join that list too.
 */
#include "context/app_context.hpp"

namespace ambrin::embedded {
// The 32 x 32 window icon, made from the logo and embedded at build time (cmake/icons.cmake).
std::string_view window_icon();
}  // namespace ambrin::embedded

namespace ambrin::context {

std::string Version::text() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

// The pointer leads into `windows` and holds only while the context lives and the vector is
// unchanged. The first match wins; an unknown label gives null.
const WindowConfig* AppContext::window(const std::string& label) const {
  for (const auto& w : windows) {
    if (w.label == label) return &w;
  }
  return nullptr;
}

namespace {

WindowConfig main_window() {
  WindowConfig w;
  w.label = "main";
  w.url = "index.html";
  w.title = "Ambrin";
  w.width = 1200;
  w.height = 900;
  w.min_width = 400;
  w.min_height = 300;
  w.center = true;
  w.hidden_title = true;
  w.title_bar_style = TitleBarStyle::Overlay;
  return w;
}

WindowConfig settings_window() {
  WindowConfig w;
  w.label = "settings";
  w.url = "/settings/general";
  w.title = "Settings";
  w.width = 500;
  w.height = 500;
  // Differs from the main window, which keeps the default of true.
  w.create = false;
  w.center = true;
  w.maximizable = false;
  w.minimizable = false;
  w.title_bar_style = TitleBarStyle::Overlay;
  return w;
}

}  // namespace

AppContext build_context() {
  // Designated initializers have to follow the member order of AppContext, so reordering the
  // struct means reordering this list.
  return AppContext{
      .product_name = "Ambrin",
      .version = {AMBRIN_VERSION_MAJOR, AMBRIN_VERSION_MINOR, AMBRIN_VERSION_PATCH},
      .identifier = AMBRIN_IDENTIFIER,
      .windows = {main_window(), settings_window()},
      .updater = {.endpoints = {std::string(AMBRIN_SERVICE_URL) + "/latest.json"},
                  .pubkey = AMBRIN_UPDATER_PUBKEY,
                  .ca_file = AMBRIN_UPDATER_CA_FILE},
      .build = {.dev_url = "http://localhost:1420/",
                .frontend_dist = "../dist",
                .external_bin = {"binaries/uv", "binaries/uvx"},
                .icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                          "icons/icon.icns", "icons/icon.ico"}},
      .window_icon = {embedded::window_icon(), 32, 32},
      .security = {},
      .assets = AssetTable(embedded_assets()),
  };
}

}  // namespace ambrin::context
