/*
 * Runs one desktop window with a web view in it, from building the widgets to their destruction.
 * build() injects the page scripts and connects the signals before it loads the page; from then on
 * GTK and WebKit drive the static callbacks, which find the window object through their user data.
 * Messages from the page go through on_script_message() to the app's bridge, and scripts go back
 * through eval(). GTK works in logical pixels and callers in physical ones, so the getters
 * multiply by the scale factor and set_size() divides. on_destroy() clears window_ and view_, and
 * later public calls test them for null.
 */
#include "shell/gtk/gtk_window.hpp"

#include <cmath>
#include <tuple>

#include "platform/log.hpp"
#include "platform/uri_launcher.hpp"
#include "shell/gtk/gtk_app.hpp"
#include "shell/gtk/interface_font.hpp"
#include "shell/origin.hpp"

namespace ambrin::shell::gtk {
namespace {

// The static local is set up at the first log call and reused afterwards.
auto logger() {
  static auto l = log::get("ambrin_client_lib::shell");
  return l;
}

// Turns a logical coordinate into a physical one: 1920 at scale 2 gives 3840. Negative
// coordinates, as on a monitor left of the origin, keep their sign.
std::int32_t scaled(int value, int scale) {
  return static_cast<std::int32_t>(value) * scale;
}

// Reports a monitor in physical pixels, while GDK gives its geometry and work area in logical
// ones. The work area leaves out panels and docks, so it can be smaller than the full size. GDK
// may know no model, which becomes an empty name.
Monitor describe(GdkMonitor* monitor) {
  GdkRectangle full{}, work{};
  gdk_monitor_get_geometry(monitor, &full);
  gdk_monitor_get_workarea(monitor, &work);
  int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return Monitor{
      .name = model ? model : "",
      .position = {scaled(full.x, scale), scaled(full.y, scale)},
      .size = {static_cast<std::uint32_t>(full.width * scale),
               static_cast<std::uint32_t>(full.height * scale)},
      .work_position = {scaled(work.x, scale), scaled(work.y, scale)},
      .work_size = {static_cast<std::uint32_t>(work.width * scale),
                    static_cast<std::uint32_t>(work.height * scale)},
      .scale_factor = static_cast<double>(scale),
  };
}

std::string page_address(const std::string& url) {
  // The entry page is loaded as the origin's root, so the router starts at "/".
  if (url.empty() || url == "index.html" || url == "/index.html") {
    return std::string(kLocalOrigin) + "/";
  }
  // Adds the slash only where it is missing, so "settings" and "/settings" both end as the origin
  // followed by "/settings".
  return std::string(kLocalOrigin) + (url.starts_with('/') ? "" : "/") + url;
}

// A failed launch is only logged; the caller gets no result and the page is not told.
void open_externally(const std::string& uri) {
  if (auto opened = open_with_default_program(uri); !opened) logger()->warn("{}", opened.error());
}

}  // namespace

// Only copies settings; window_ stays null, and alive() false, until build() has run.
GtkWebWindow::GtkWebWindow(GtkApp& app, const context::WindowConfig& config)
    : app_(app),
      label_(config.label),
      config_(config),
      maximizable_(config.maximizable),
      minimizable_(config.minimizable),
      always_on_top_(config.always_on_top) {}

GtkWebWindow::~GtkWebWindow() {
  // After a normal close on_destroy() has already released everything and cleared window_, so
  // nothing is left to do here.
  if (!window_) return;
  // The signals must go before gtk_widget_destroy() below: otherwise it would call on_destroy(),
  // whose shared_from_this() throws once the last shared owner is gone.
  g_signal_handlers_disconnect_by_data(window_, this);
  if (view_) g_signal_handlers_disconnect_by_data(view_, this);
  if (content_) {
    g_signal_handlers_disconnect_by_data(content_, this);
    // Gives back the reference taken at creation in build(). The view needs no such call, as the
    // window's container owns it and destroys it with the window.
    g_object_unref(content_);
  }
  gtk_widget_destroy(window_);
}

void GtkWebWindow::build(WebKitWebContext* web_context, bool automation) {
  const auto& c = config_;
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), c.title.c_str());
  // The configured size is in logical pixels and may be fractional; it is rounded, so 800.6
  // becomes 801.
  gtk_window_set_default_size(GTK_WINDOW(window_), static_cast<int>(std::lround(c.width)),
                              static_cast<int>(std::lround(c.height)));
  // A side that is not configured gets a neutral limit: with only a minimum width of 400 the hints
  // say 400 by 0, and the mask leaves the maximum out. A missing maximum side becomes G_MAXINT, so
  // limiting the width does not limit the height.
  if (c.min_width || c.min_height || c.max_width || c.max_height) {
    GdkGeometry hints{};
    int mask = 0;
    if (c.min_width || c.min_height) {
      hints.min_width = static_cast<int>(c.min_width.value_or(0));
      hints.min_height = static_cast<int>(c.min_height.value_or(0));
      mask |= GDK_HINT_MIN_SIZE;
    }
    if (c.max_width || c.max_height) {
      hints.max_width = static_cast<int>(c.max_width.value_or(G_MAXINT));
      hints.max_height = static_cast<int>(c.max_height.value_or(G_MAXINT));
      mask |= GDK_HINT_MAX_SIZE;
    }
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints,
                                  static_cast<GdkWindowHints>(mask));
  }
  gtk_window_set_resizable(GTK_WINDOW(window_), c.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window_), c.decorations);
  gtk_window_set_deletable(GTK_WINDOW(window_), c.closable);
  gtk_window_set_keep_above(GTK_WINDOW(window_), c.always_on_top);
  gtk_window_set_keep_below(GTK_WINDOW(window_), c.always_on_bottom);
  if (c.visible_on_all_workspaces) gtk_window_stick(GTK_WINDOW(window_));
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), c.skip_taskbar);
  gtk_window_set_accept_focus(GTK_WINDOW(window_), c.focus);
  set_icon(app_.context().window_icon);
  // A translucent background needs the RGBA visual before the window is realised.
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_))) {
    gtk_widget_set_visual(window_, rgba);
    // Keeps GTK from painting the theme's background, which would cover the transparency behind
    // the web view.
    gtk_widget_set_app_paintable(window_, TRUE);
  }

  content_ = webkit_user_content_manager_new();
  // The scripts run in the order of page_scripts(), at document start and so before the page's own
  // scripts, and only in the top frame. They are added before the view loads anything, so the
  // first page has them too.
  for (const auto& source : app_.page_scripts(label_)) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    // The content manager holds its own reference to the script, so ours is dropped.
    webkit_user_script_unref(script);
  }
  // Pages reach this handler as window.webkit.messageHandlers.ipc; the name must match the detail
  // in the signal name below.
  webkit_user_content_manager_register_script_message_handler(content_, "ipc");
  g_signal_connect(content_, "script-message-received::ipc",
                   G_CALLBACK(&GtkWebWindow::on_script_message), this);

  // These properties can be set only at construction, which is why the view is made with
  // g_object_new() and not configured later.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                       "user-content-manager", content_,
                                       "is-controlled-by-automation", automation, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_javascript(settings, !c.javascript_disabled);
  // The pages' sans-serif text is in the desktop's interface font, as GTK applications' is; named
  // here, the engine finds it at once for each size and weight the pages use.
  if (auto family = interface_font_family()) {
    webkit_settings_set_sans_serif_font_family(settings, family->c_str());
  }
  g_signal_connect(view_, "close", G_CALLBACK(&GtkWebWindow::on_view_close), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&GtkWebWindow::on_load_changed), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkWebWindow::on_decide_policy), this);
  // Adding the view to the window sinks its floating reference, so the container becomes its owner
  // and view_ merely borrows it.
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkWebWindow::on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(&GtkWebWindow::on_destroy), this);
  // Must be connected before the gtk_widget_realize() call below, or on_realize() would miss the
  // one moment it is needed.
  g_signal_connect(window_, "realize", G_CALLBACK(&GtkWebWindow::on_realize), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(&GtkWebWindow::on_configure), this);

  // Realizes the window even if it is to stay hidden, so that it has a GdkWindow at once. Monitor
  // lookup, frame extents and state queries depend on one.
  gtk_widget_realize(window_);
  // A position counts only when both coordinates are given; with one alone the window manager
  // chooses.
  if (c.x && c.y) {
    gtk_window_move(GTK_WINDOW(window_), static_cast<int>(*c.x), static_cast<int>(*c.y));
  }
  if (c.center) {
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkMonitor* monitor = nullptr;
    // With a position given, it selects the monitor to centre on; without one the primary monitor
    // is used. For example, x = 2000 with two 1920 wide monitors side by side centres the window
    // on the second.
    if (c.x && c.y) {
      monitor =
          gdk_display_get_monitor_at_point(display, static_cast<int>(*c.x), static_cast<int>(*c.y));
      // No monitor holds the point: the window keeps the given position.
      GdkRectangle r{};
      // GDK returns the nearest monitor for a point outside all of them, so the bounds are checked
      // here. The right and bottom edges are exclusive: a monitor at 0 that is 1920 wide ends at
      // 1919.
      gdk_monitor_get_geometry(monitor, &r);
      if (*c.x < r.x || *c.y < r.y || *c.x >= r.x + r.width || *c.y >= r.y + r.height) {
        monitor = nullptr;
      }
    } else {
      monitor = gdk_display_get_primary_monitor(display);
      // Some display backends name no primary monitor; the first one then stands in.
      if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    }
    if (monitor) place_centered(monitor);
  }
  if (c.maximized) gtk_window_maximize(GTK_WINDOW(window_));
  if (c.fullscreen) gtk_window_fullscreen(GTK_WINDOW(window_));

  // Loading comes after all signals are connected, so on_decide_policy() and on_load_changed() see
  // the first navigation as well.
  webkit_web_view_load_uri(view_, page_address(c.url).c_str());
  // The view is shown on its own, so a window created hidden needs only show() on the toplevel
  // later.
  gtk_widget_show(GTK_WIDGET(view_));
  if (c.visible) gtk_widget_show(window_);
}

void GtkWebWindow::set_icon(const context::Icon& icon) {
  // Four bytes per pixel are expected, so a 32 by 32 icon must hold 4096 bytes. Any other length
  // is refused, as GdkPixbuf would read past the data or misplace the rows. The multiplication is
  // done in size_t to avoid overflow in 32 bits.
  if (icon.rgba.size() != std::size_t{icon.width} * icon.height * 4 || icon.width == 0) return;
  // The bytes are static, so the image borrows them.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(
      reinterpret_cast<const guchar*>(icon.rgba.data()), GDK_COLORSPACE_RGB, TRUE, 8,
      static_cast<int>(icon.width), static_cast<int>(icon.height), static_cast<int>(icon.width * 4),
      nullptr, nullptr);
  gtk_window_set_icon(GTK_WINDOW(window_), pixbuf);
  g_object_unref(pixbuf);
}

// Centres within the work area, so panels are not covered. In a work area of 1920 by 1040 at the
// origin, a window of 800 by 600 goes to (560, 220). The caller must pass a monitor that is not
// null.
void GtkWebWindow::place_centered(GdkMonitor* monitor) {
  GdkRectangle work{};
  gdk_monitor_get_workarea(monitor, &work);
  int width = 0, height = 0;
  // Right after set_size() GTK may still report the old size, and centring by that would leave the
  // resized window off centre.
  if (requested_size_) {
    std::tie(width, height) = *requested_size_;
  } else {
    gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
  }
  gtk_window_move(GTK_WINDOW(window_), work.x + (work.width - width) / 2,
                  work.y + (work.height - height) / 2);
}

void GtkWebWindow::on_realize(GtkWidget* widget, gpointer self) {
  auto& w = *static_cast<GtkWebWindow*>(self);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  // With both buttons allowed the window manager's defaults are left alone. Otherwise the whole
  // set has to be listed, because whatever is not named is taken away: a resizable window that
  // cannot be maximized gets move, close, resize and minimize.
  if (!gdk || (w.maximizable_ && w.minimizable_)) return;
  // GTK 3 has no switch for these buttons; the window manager reads the functions.
  int functions = GDK_FUNC_MOVE | GDK_FUNC_CLOSE;
  if (w.config_.resizable) functions |= GDK_FUNC_RESIZE;
  if (w.maximizable_) functions |= GDK_FUNC_MAXIMIZE;
  if (w.minimizable_) functions |= GDK_FUNC_MINIMIZE;
  gdk_window_set_functions(gdk, static_cast<GdkWMFunction>(functions));
}

// Ends the wait begun by set_size() once the window has the requested size. Events with another
// size, such as those still under way from before the request, leave it pending. FALSE lets GTK
// handle the event as usual.
gboolean GtkWebWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  auto& w = *static_cast<GtkWebWindow*>(self);
  if (w.requested_size_ && *w.requested_size_ == std::pair{event->width, event->height}) {
    w.requested_size_.reset();
  }
  return FALSE;
}

// Handlers are told of the close but cannot stop it: FALSE lets GTK go on to destroy the window,
// which leads to on_destroy().
gboolean GtkWebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto& w = *static_cast<GtkWebWindow*>(self);
  for (auto& handler : w.close_handlers_) handler();
  return FALSE;
}

void GtkWebWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<GtkWebWindow*>(self);
  // Holds the object until this function returns, since forget_window() may drop the last other
  // owner. It works only if a shared_ptr owns the window.
  auto keep = w->shared_from_this();
  // Disconnected first, so that signals sent while the view is torn down do not reach an object
  // that may no longer exist.
  if (w->view_) g_signal_handlers_disconnect_by_data(w->view_, w);
  if (w->content_) {
    g_signal_handlers_disconnect_by_data(w->content_, w);
    g_object_unref(w->content_);
    w->content_ = nullptr;
  }
  w->view_ = nullptr;
  w->window_ = nullptr;
  // Comes last, when the pointers are cleared and alive() already answers false.
  w->app_.forget_window(w->label_);
}

void GtkWebWindow::on_view_close(WebKitWebView*, gpointer self) {
  // window.close() in the page, or the end of an automation session.
  static_cast<GtkWebWindow*>(self)->close();
}

void GtkWebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // Counts at commit, when the new document replaces the old one. A navigation that is refused or
  // fails earlier leaves the number unchanged, and answers for the page still shown remain valid.
  if (event == WEBKIT_LOAD_COMMITTED) ++static_cast<GtkWebWindow*>(self)->page_generation_;
}

// The caller keeps the page_generation() from when its request arrived. If that was 3 and the page
// has since been reloaded, the count is 4 and the script is dropped.
void GtkWebWindow::eval_in_page(std::uint64_t generation, const std::string& script) {
  if (generation == page_generation_) eval(script);
}

gboolean GtkWebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // Other decisions, such as those on responses, are left to WebKit's default handling.
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  Navigation verdict = decide_navigation(uri);
  // Only navigation inside this view can be allowed. A new window request with an allowed address
  // falls through and is ignored without a warning.
  if (verdict == Navigation::Allow && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // A page never opens web views of its own; a web address the user chose opens in the browser.
  if (verdict == Navigation::OpenExternally && webkit_navigation_action_is_user_gesture(action)) {
    open_externally(uri);
  } else if (verdict != Navigation::Allow) {
    logger()->warn("Refused navigation to {}", uri);
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void GtkWebWindow::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                     gpointer self) {
  auto& w = *static_cast<GtkWebWindow*>(self);
  // Without a view there is no address to attribute the message to.
  if (!w.view_) return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  // The bridge takes text, so a page has to serialize its message first; other values are dropped
  // silently.
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  const char* uri = webkit_web_view_get_uri(w.view_);
  // The address is asked of the view and not taken from the message, so a page cannot claim
  // another origin. The sink is bound to this window's label for the replies.
  PageCaller caller{w.label_, uri ? uri : "", w.app_.sink_for(w.label_)};
  w.app_.bridge().receive(caller, text);
  // jsc_value_to_string() returns a new string that the caller must free, here after the bridge is
  // done with it.
  g_free(text);
}

GdkMonitor* GtkWebWindow::monitor_at_window() const {
  if (!window_) return nullptr;
  GdkWindow* gdk = gtk_widget_get_window(window_);
  if (!gdk) return nullptr;
  return gdk_display_get_monitor_at_window(gtk_widget_get_display(window_), gdk);
}

std::optional<Monitor> GtkWebWindow::current_monitor() const {
  GdkMonitor* monitor = monitor_at_window();
  if (!monitor) return std::nullopt;
  return describe(monitor);
}

std::optional<Monitor> GtkWebWindow::primary_monitor() const {
  GdkMonitor* monitor = gdk_display_get_primary_monitor(gdk_display_get_default());
  if (!monitor) return std::nullopt;
  return describe(monitor);
}

// Asks GDK anew at each call, so monitors plugged in or removed since are accounted for.
std::vector<Monitor> GtkWebWindow::available_monitors() const {
  std::vector<Monitor> all;
  GdkDisplay* display = gdk_display_get_default();
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    all.push_back(describe(gdk_display_get_monitor(display, i)));
  }
  return all;
}

// Takes and compares physical pixels. Left and top edges belong to a monitor, right and bottom
// ones do not, so at a shared border the point counts for the second monitor. A point outside all
// of them gives no result.
std::optional<Monitor> GtkWebWindow::monitor_from_point(PhysicalPosition point) const {
  for (auto& monitor : available_monitors()) {
    if (point.x >= monitor.position.x && point.y >= monitor.position.y &&
        point.x < monitor.position.x + static_cast<std::int32_t>(monitor.size.width) &&
        point.y < monitor.position.y + static_cast<std::int32_t>(monitor.size.height)) {
      return monitor;
    }
  }
  return std::nullopt;
}

// GDK gives the pointer in logical pixels, so it is scaled by the factor of the monitor under it:
// (500, 300) at scale 2 becomes (1000, 600).
Result<PhysicalPosition> GtkWebWindow::cursor_position() const {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return err("no pointer device");
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
  return PhysicalPosition{scaled(x, scale), scaled(y, scale)};
}

double GtkWebWindow::scale_factor() const {
  return window_ ? gtk_widget_get_scale_factor(window_) : 1;
}

PhysicalSize GtkWebWindow::inner_size() const {
  if (!window_) return {};
  int width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
  int scale = gtk_widget_get_scale_factor(window_);
  return {static_cast<std::uint32_t>(width * scale), static_cast<std::uint32_t>(height * scale)};
}

// Includes the window manager's frame. Without a GdkWindow there are no frame extents, and the
// inner size is given instead.
PhysicalSize GtkWebWindow::outer_size() const {
  GdkWindow* gdk = window_ ? gtk_widget_get_window(window_) : nullptr;
  if (!gdk) return inner_size();
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdk, &frame);
  int scale = gtk_widget_get_scale_factor(window_);
  return {static_cast<std::uint32_t>(frame.width * scale),
          static_cast<std::uint32_t>(frame.height * scale)};
}

// The top left corner of the content, without the frame; a closed window reports (0, 0).
PhysicalPosition GtkWebWindow::inner_position() const {
  GdkWindow* gdk = window_ ? gtk_widget_get_window(window_) : nullptr;
  if (!gdk) return {};
  int x = 0, y = 0;
  gdk_window_get_origin(gdk, &x, &y);
  int scale = gtk_widget_get_scale_factor(window_);
  return {scaled(x, scale), scaled(y, scale)};
}

PhysicalPosition GtkWebWindow::outer_position() const {
  GdkWindow* gdk = window_ ? gtk_widget_get_window(window_) : nullptr;
  if (!gdk) return {};
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdk, &frame);
  int scale = gtk_widget_get_scale_factor(window_);
  return {scaled(frame.x, scale), scaled(frame.y, scale)};
}

// Converts to logical pixels by integer division, so an odd size loses its remainder: 1001 at
// scale 2 becomes 500, which inner_size() then reports as 1000.
Result<void> GtkWebWindow::set_size(PhysicalSize size) {
  if (!window_) return err("the window is closed");
  int scale = gtk_widget_get_scale_factor(window_);
  int width = static_cast<int>(size.width) / scale;
  int height = static_cast<int>(size.height) / scale;
  // Applied when the window system confirms it; until then the old size is reported.
  gtk_window_resize(GTK_WINDOW(window_), width, height);
  // Remembered for place_centered(), so that center() right after set_size() uses the new size;
  // on_configure() clears it.
  requested_size_ = {width, height};
  return {};
}

// Uses the monitor the window is on now, not the primary one.
Result<void> GtkWebWindow::center() {
  if (!window_) return err("the window is closed");
  GdkMonitor* monitor = monitor_at_window();
  if (!monitor) return err("the window is on no monitor");
  place_centered(monitor);
  return {};
}

std::string GtkWebWindow::title() const {
  const char* t = window_ ? gtk_window_get_title(GTK_WINDOW(window_)) : nullptr;
  return t ? t : "";
}

void GtkWebWindow::set_title(const std::string& title) {
  if (window_) gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
}

namespace {
// Minimized and fullscreen states are read from the GdkWindow, so they reflect what the window
// system has reported, not what was last requested. Without a GdkWindow the answer is false.
bool has_state(GtkWidget* window, GdkWindowState flag) {
  GdkWindow* gdk = window ? gtk_widget_get_window(window) : nullptr;
  return gdk && (gdk_window_get_state(gdk) & flag);
}
}  // namespace

bool GtkWebWindow::is_focused() const {
  return window_ && gtk_window_is_active(GTK_WINDOW(window_));
}
bool GtkWebWindow::is_maximized() const {
  return window_ && gtk_window_is_maximized(GTK_WINDOW(window_));
}
bool GtkWebWindow::is_minimized() const {
  return has_state(window_, GDK_WINDOW_STATE_ICONIFIED);
}
bool GtkWebWindow::is_fullscreen() const {
  return has_state(window_, GDK_WINDOW_STATE_FULLSCREEN);
}
// Tells whether the widget is set to be shown; a minimized window still counts as visible.
bool GtkWebWindow::is_visible() const {
  return window_ && gtk_widget_get_visible(window_);
}
bool GtkWebWindow::is_decorated() const {
  return window_ && gtk_window_get_decorated(GTK_WINDOW(window_));
}
bool GtkWebWindow::is_resizable() const {
  return window_ && gtk_window_get_resizable(GTK_WINDOW(window_));
}
bool GtkWebWindow::is_closable() const {
  return window_ && gtk_window_get_deletable(GTK_WINDOW(window_));
}

// Presenting also raises the window and brings back a minimized one, which gtk_widget_show() alone
// would not do.
void GtkWebWindow::show() {
  if (!window_) return;
  gtk_widget_show(window_);
  gtk_window_present(GTK_WINDOW(window_));
}

void GtkWebWindow::close() {
  // The same path as the user's close: handlers run, then the window goes.
  if (window_) gtk_window_close(GTK_WINDOW(window_));
}

void GtkWebWindow::start_dragging() {
  if (!window_) return;
  GdkDisplay* display = gtk_widget_get_display(window_);
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // Hands the move to the window manager as if button 1 were held at the pointer, in root
  // coordinates; the drag then goes on without the page.
  gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, x, y, GDK_CURRENT_TIME);
}

void GtkWebWindow::toggle_maximize() {
  if (!window_) return;
  // Restoring is allowed even when maximizable_ is false, so a window that was configured to start
  // maximized can still leave that state.
  if (gtk_window_is_maximized(GTK_WINDOW(window_))) {
    gtk_window_unmaximize(GTK_WINDOW(window_));
  } else if (maximizable_) {
    gtk_window_maximize(GTK_WINDOW(window_));
  }
}

// Colour channels go from 0 to 255 into GDK's 0 to 1, so an alpha of 51 becomes 0.2.
Result<void> GtkWebWindow::set_translucent(Rgba tint) {
  if (!window_) return err("the window is closed");
  GdkScreen* screen = gtk_widget_get_screen(window_);
  if (!gdk_screen_get_rgba_visual(screen)) return err("the screen has no RGBA visual");
  GdkRGBA color{tint.red / 255.0, tint.green / 255.0, tint.blue / 255.0, tint.alpha / 255.0};
  webkit_web_view_set_background_color(view_, &color);
  // The colour is already set at this point, so this error reports a reduced effect and not an
  // unchanged window.
  if (!gdk_screen_is_composited(screen)) {
    return err("no compositing manager is running, the tint shows opaque");
  }
  return {};
}

// No callback is passed, so the script's result and its errors are discarded. After the window is
// closed the call does nothing.
void GtkWebWindow::eval(const std::string& script) {
  if (!view_) return;
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Handlers add up and run in the order they were registered, each time on_delete() fires.
void GtkWebWindow::on_close_requested(std::function<void()> handler) {
  close_handlers_.push_back(std::move(handler));
}

}  // namespace ambrin::shell::gtk
