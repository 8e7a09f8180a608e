#include "shell/gtk/gtk_app.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>

#include "platform/log.hpp"
#include "platform/self_environment.hpp"
#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/gtk_window.hpp"
#include "shell/origin.hpp"
#include "shell/page_channel.hpp"
#include "shell/page_scripts.hpp"

namespace ambrin::shell::gtk {
namespace {

auto logger() {
  static auto l = log::get("ambrin_client_lib::shell");
  return l;
}

}  // namespace

GtkApp::GtkApp(context::AppContext context, AppPaths paths, GtkAppOptions options)
    : context_(std::move(context)),
      paths_(std::move(paths)),
      options_(options),
      main_thread_(std::this_thread::get_id()),
      bridge_(facilities_, refuse_all, nullptr) {
  // The web views' own data (storage, caches) stays in the program's app-data folder.
  std::string web_data = (paths_.app_data() / "webview").string();
  WebKitWebsiteDataManager* data = WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", web_data.c_str(),
                   "base-cache-directory", (web_data + "/cache").c_str(), nullptr));
  web_context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  // One document from memory per window: no page or resource caches to keep.
  webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(web_context_, std::string(kLocalScheme).c_str(),
                                         &GtkApp::on_uri_scheme, this, nullptr);
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started", G_CALLBACK(&GtkApp::on_automation_started),
                     this);
  }
}

GtkApp::~GtkApp() {
  g_signal_handlers_disconnect_by_data(web_context_, this);
  g_object_unref(web_context_);
}

void GtkApp::on_uri_scheme(WebKitURISchemeRequest* request, gpointer self) {
  answer_asset_request(request, static_cast<GtkApp*>(self)->context_.assets);
}

void GtkApp::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                   gpointer self) {
  auto& app = *static_cast<GtkApp*>(self);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app.context_.product_name.c_str());
  const auto& v = app.context_.version;
  webkit_application_info_set_version(info, v.major, v.minor, v.patch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) -> WebKitWebView* {
                     return static_cast<GtkApp*>(self)->main_view();
                   }),
                   self);
}

WebKitWebView* GtkApp::main_view() const {
  auto it = windows_.find("main");
  return it == windows_.end() ? nullptr : it->second->web_view();
}

Result<void> GtkApp::create_declared_windows() {
  for (const auto& config : context_.windows) {
    if (!config.create) continue;
    if (auto created = create_window(config); !created) return created.error_value();
  }
  return {};
}

bool GtkApp::open_display() {
  // The web processes read the engine's settings from the environment they inherit, so this one
  // is made before any starts; a value the user set is kept, and the programs this one starts do
  // not get it. Painting on the CPU costs far less memory than painting through GL (software GL
  // where there is no GPU) and slows nothing on these mostly still pages. The optimising
  // JavaScript compiler stays on: without it every long list render and search takes about twice
  // as long, for a few MiB.
  platform::set_for_self("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1");
  return gtk_init_check(nullptr, nullptr);
}

void GtkApp::run_loop() {
  if (windows_.empty()) return;
  gtk_main();
}

void GtkApp::close_all_and_quit() {
  std::vector<std::shared_ptr<GtkWebWindow>> order;
  if (auto main = windows_.find("main"); main != windows_.end()) order.push_back(main->second);
  for (const auto& [label, window] : windows_) {
    if (label != "main") order.push_back(window);
  }
  for (const auto& window : order) window->close();
  // Queued after the closes, which GTK runs from the loop as well.
  dispatch([] {
    if (gtk_main_level() > 0) gtk_main_quit();
  });
}

void GtkApp::dispatch(std::function<void()> work) {
  using Job = std::function<void()>;
  // Same-priority sources run in the order they were added, so posted work keeps its order.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Job*>(data))();
        return G_SOURCE_REMOVE;
      },
      std::make_unique<Job>(std::move(work)).release(),
      [](gpointer data) { delete static_cast<Job*>(data); });
}

PageSink GtkApp::sink_for(const std::string& label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return [](std::string) {};
  std::weak_ptr<GtkWebWindow> target = it->second;
  std::uint64_t generation = it->second->page_generation();
  return [this, target, generation](std::string script) {
    dispatch([target, generation, script = std::move(script)] {
      if (auto window = target.lock(); window && window->alive()) {
        window->eval_in_page(generation, script);
      }
    });
  };
}

void GtkApp::emit_all(const std::string& event, const nlohmann::json& payload) {
  if (events_.all) events_.all(event, payload);
}

void GtkApp::emit_to(const std::string& label, const std::string& event,
                     const nlohmann::json& payload) {
  if (events_.to) events_.to(label, event, payload);
}

std::vector<std::string> GtkApp::page_scripts(const std::string& label) const {
  std::vector<std::string> scripts{bridge_page_script(embedded::ipc_script(), label)};
  scripts.insert(scripts.end(), page_scripts_.begin(), page_scripts_.end());
  return scripts;
}

ChannelPtr GtkApp::channel(const std::string& label, std::uint32_t id) {
  // Callable from any thread: the page is fixed on the main thread, before the first message.
  auto sink = std::make_shared<PageSink>();
  dispatch([this, label, sink] { *sink = sink_for(label); });
  return std::make_shared<PageChannel>(id, [this, sink](std::string script) {
    dispatch([sink, script = std::move(script)] { (*sink)(script); });
  });
}

void GtkApp::set_permission_check(PermissionCheck check) {
  bridge_.set_permission_check(std::move(check));
}

void GtkApp::add_page_script(std::string script) {
  page_scripts_.push_back(std::move(script));
}

WindowPtr GtkApp::window(const std::string& label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::vector<WindowPtr> GtkApp::windows() {
  std::vector<WindowPtr> all;
  for (auto& [label, window] : windows_) all.push_back(window);
  return all;
}

Result<WindowPtr> GtkApp::create_window(const context::WindowConfig& config) {
  if (windows_.contains(config.label)) {
    return err("a window with label `" + config.label + "` already exists");
  }
  auto window = std::make_shared<GtkWebWindow>(*this, config);
  windows_[config.label] = window;
  window->build(web_context_, options_.automation);
  logger()->debug("Created window {}", config.label);
  return WindowPtr(window);
}

void GtkApp::forget_window(const std::string& label) {
  windows_.erase(label);
  for (auto& handler : destroyed_handlers_) handler(label);
  if (windows_.empty()) gtk_main_quit();
}

// "dark" when the desktop asks applications for a dark look.
std::string GtkApp::desktop_theme() const {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return "light";
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name,
               nullptr);
  std::string theme = name ? name : "";
  g_free(name);
  std::transform(theme.begin(), theme.end(), theme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  bool dark = prefer_dark || theme.ends_with("-dark") || theme.ends_with(":dark");
  return dark ? "dark" : "light";
}

std::string GtkApp::web_engine_version() const {
  return std::to_string(webkit_get_major_version()) + "." +
         std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

}  // namespace ambrin::shell::gtk
