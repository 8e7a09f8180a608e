/*
 * Declares the GTK implementation of the shell's window interface, with its widgets and the signal
 * callbacks that serve them. An instance must be owned by a shared_ptr and goes through two steps:
 * the constructor stores the configuration, then build() creates the widgets. Closing ends the
 * widgets before the object, so holders of a shared_ptr can keep calling it and should ask alive()
 * first.
 */
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "context/app_context.hpp"
#include "shell/window.hpp"

namespace ambrin::shell::gtk {

class GtkApp;

// A GTK toplevel holding one WebKit web view.
class GtkWebWindow : public Window, public std::enable_shared_from_this<GtkWebWindow> {
 public:
  GtkWebWindow(GtkApp& app, const context::WindowConfig& config);
  // Destroys the widgets if the window was never closed.
  ~GtkWebWindow() override;

  // Builds the widgets and loads the page; separate from the constructor so
  // signal handlers can hold weak references.
  void build(WebKitWebContext* web_context, bool automation);
  // Borrowed, and null before build() and after the window is closed.
  WebKitWebView* web_view() const { return view_; }
  // Counts committed page loads: an answer meant for an earlier page is dropped.
  std::uint64_t page_generation() const { return page_generation_; }
  // Runs `script` in the page only while the current page is still shown.
  void eval_in_page(std::uint64_t generation, const std::string& script);

  const std::string& label() const override { return label_; }
  bool alive() const override { return window_ != nullptr; }

  std::optional<Monitor> current_monitor() const override;
  std::optional<Monitor> primary_monitor() const override;
  std::vector<Monitor> available_monitors() const override;
  std::optional<Monitor> monitor_from_point(PhysicalPosition point) const override;
  Result<PhysicalPosition> cursor_position() const override;
  double scale_factor() const override;
  PhysicalSize inner_size() const override;
  PhysicalSize outer_size() const override;
  PhysicalPosition inner_position() const override;
  PhysicalPosition outer_position() const override;
  Result<void> set_size(PhysicalSize size) override;
  Result<void> center() override;

  std::string title() const override;
  void set_title(const std::string& title) override;
  bool is_focused() const override;
  bool is_maximized() const override;
  bool is_minimized() const override;
  bool is_fullscreen() const override;
  bool is_visible() const override;
  bool is_decorated() const override;
  bool is_resizable() const override;
  // This and is_minimizable() answer from the configuration, since GTK 3 keeps no such property to
  // ask.
  bool is_maximizable() const override { return maximizable_; }
  bool is_minimizable() const override { return minimizable_; }
  bool is_closable() const override;
  bool is_always_on_top() const override { return always_on_top_; }

  void show() override;
  void close() override;
  void start_dragging() override;
  void toggle_maximize() override;
  Result<void> set_translucent(Rgba tint) override;

  void eval(const std::string& script) override;
  void on_close_requested(std::function<void()> handler) override;

 private:
  // The callbacks are static because GTK calls plain C functions; `self` is the GtkWebWindow
  // passed when the signal was connected.
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_realize(GtkWidget*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                   gpointer self);
  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);

  // Null when the window is closed or not yet realized.
  GdkMonitor* monitor_at_window() const;
  void place_centered(GdkMonitor* monitor);
  void set_icon(const context::Icon& icon);

  // Must outlive the window, as the callbacks use its bridge and on_destroy() reports back to it.
  GtkApp& app_;
  std::string label_;
  // A copy, so build() and on_realize() do not depend on the caller's object.
  context::WindowConfig config_;
  // Null means not built or already closed; alive() rests on this.
  GtkWidget* window_ = nullptr;
  // Owned by window_'s container, so it is never unreferenced here.
  WebKitWebView* view_ = nullptr;
  // Holds a reference of our own, released in on_destroy() or the destructor, whichever comes
  // first.
  WebKitUserContentManager* content_ = nullptr;
  std::uint64_t page_generation_ = 0;
  // A size asked for and not yet applied (logical pixels): centring must use it.
  std::optional<std::pair<int, int>> requested_size_;
  // These three are set from the configuration in the constructor.
  bool maximizable_ = true;
  bool minimizable_ = true;
  bool always_on_top_ = false;
  std::vector<std::function<void()>> close_handlers_;
};

}  // namespace ambrin::shell::gtk
