// A bare WebKitGTK window: the floor that `make bench` compares the program with.
// It takes its engine settings from the environment it is started with, as the
// program's web processes do. Options:
//   --automation      lets WebKitWebDriver drive it, as it drives the program
//   --pages           shows the program's own pages, served from the program's asset
//                     table on the program's page origin, instead of a one-line page
//   --script FILE     runs FILE's text in the page before any page script
//   --size WxH        the window's size
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "context/asset_table.hpp"
#include "shell/gtk/asset_scheme.hpp"
#include "shell/origin.hpp"

namespace {

// Global so that the automation callback can reach it; main sets it before the main loop runs.
WebKitWebView* view = nullptr;

struct Options {
  bool automation = false;
  bool pages = false;
  std::string script;
  int width = 940;
  int height = 560;
};

// Runs when a WebDriver session starts. It names the application to the driver, then arranges for
// the session to be given the existing view.
void on_automation(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "bare");
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // A request for a web view is answered with the one already on screen, so the driver works in
  // this window and no second one opens.
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer) { return view; }), nullptr);
}

void on_one_line_page(WebKitURISchemeRequest* request, gpointer) {
  static const char page[] = "<!doctype html><title>bare</title><p>bare</p>";
  // The stream does not copy the bytes, so the page is static to outlive it. The size less 1
  // leaves out the closing NUL.
  GInputStream* stream = g_memory_input_stream_new_from_data(page, sizeof(page) - 1, nullptr);
  webkit_uri_scheme_request_finish(request, stream, sizeof(page) - 1, "text/html");
  g_object_unref(stream);
}

void on_program_page(WebKitURISchemeRequest* request, gpointer) {
  // Built on the first request and kept for the later ones.
  static const ambrin::context::AssetTable assets(ambrin::context::embedded_assets());
  ambrin::shell::gtk::answer_asset_request(request, assets);
}

// Returns false for an unknown option. An option that lacks its value ends in the same branch,
// since i + 1 < argc fails for it.
bool read_options(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--automation") {
      options.automation = true;
    } else if (arg == "--pages") {
      options.pages = true;
    } else if (arg == "--script" && i + 1 < argc) {
      std::ifstream file(argv[++i], std::ios::binary);
      std::ostringstream text;
      text << file.rdbuf();
      // Catches a file that could not be opened. An empty file passes and leaves the script empty,
      // which main treats as no script.
      if (!file) return false;
      options.script = text.str();
    } else if (arg == "--size" && i + 1 < argc) {
      // Both numbers must be read: 800x600 gives 2, while 800 alone gives 1 and is refused.
      if (std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) != 2) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  // Checked before GTK starts, so a wrong command line is reported even without a display.
  if (!read_options(argc, argv, options)) {
    std::fputs("usage: bare_webview [--automation] [--pages] [--script FILE] [--size WxH]\n",
               stderr);
    return 2;
  }
  gtk_init(nullptr, nullptr);
  WebKitWebContext* context = webkit_web_context_new();
  // The same flag picks the scheme and its handler, and the scheme is used again for the address
  // loaded below, so the three have to agree.
  std::string scheme = options.pages ? std::string(ambrin::shell::kLocalScheme) : "bare";
  webkit_web_context_register_uri_scheme(context, scheme.c_str(),
                                         options.pages ? on_program_page : on_one_line_page,
                                         nullptr, nullptr);
  if (options.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation), nullptr);
  }
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (!options.script.empty()) {
    // Document start puts the text ahead of the page's own scripts, in the top frame only. The
    // manager keeps its own reference, so this one is dropped.
    WebKitUserScript* script =
        webkit_user_script_new(options.script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), options.width, options.height);
  // These properties can be set only at construction, hence g_object_new. The context must have
  // its scheme and the manager its script before the page loads.
  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                      "user-content-manager", content,
                                      "is-controlled-by-automation", options.automation, nullptr));
  g_object_unref(content);
  // When the page or the driver closes the view, the window is destroyed, which in turn fires the
  // handler below, ends gtk_main and lets the program return 0.
  g_signal_connect(
      view, "close",
      G_CALLBACK(+[](WebKitWebView*, gpointer w) { gtk_widget_destroy(GTK_WIDGET(w)); }), window);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_uri(view, (scheme + "://localhost/").c_str());
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
