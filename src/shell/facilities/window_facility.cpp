/*
 * Answers the pages' questions about windows and carries out a few actions on them. Each operation
 * is registered through the local helper `add`, which resolves the target window and sends the one
 * reply, so the bodies only take a living window and return JSON or an error. `reading` wraps
 * `add` for operations that cannot fail and need no arguments. Actions with nothing to tell answer
 * JSON null.
 */
#include "shell/facilities/facilities.hpp"

#include "shell/facility_args.hpp"

namespace ambrin::shell {
namespace {

using nlohmann::json;

json to_json(PhysicalSize size) {
  return {{"width", size.width}, {"height", size.height}};
}

json to_json(PhysicalPosition position) {
  return {{"x", position.x}, {"y", position.y}};
}

// No monitor becomes JSON null, which lets a page tell "none" from a monitor. The keys, such as
// "workArea" and "scaleFactor", are what the pages read, so renaming one breaks them.
json to_json(const std::optional<Monitor>& monitor) {
  if (!monitor) return nullptr;
  return {{"name", monitor->name},
          {"position", to_json(monitor->position)},
          {"size", to_json(monitor->size)},
          {"workArea",
           {{"position", to_json(monitor->work_position)}, {"size", to_json(monitor->work_size)}}},
          {"scaleFactor", monitor->scale_factor}};
}

using WindowOp = std::function<Result<json>(const Invocation&, Window&)>;

}  // namespace

void add_window_facility(FacilityRegistry& registry, WindowAccess windows) {
  // The registered operations outlive this call, so they share ownership of the access functions
  // instead of referring to the parameter.
  auto access = std::make_shared<WindowAccess>(std::move(windows));
  // The helper itself holds `registry` by reference and is used only during this call; the lambda
  // it registers holds its own share of `access` and its own body.
  auto add = [&registry, access](const std::string& op, WindowOp body) {
    registry.add("plugin:window|" + op,
                 [access, body = std::move(body)](const Invocation& invocation, Reply reply) {
                   // A missing or null label is fine, but one of another type is an error and does
                   // not fall back to the caller's window.
                   auto label = optional_string_arg(invocation, "label");
                   if (!label) return reply(label.error_value());
                   // A call from "main" with the label "settings" acts on the settings window;
                   // without a label it acts on "main".
                   auto name = label->value_or(invocation.window_label);
                   auto window = access->find(name);
                   // A window may be known by its label and yet already be closed, so both are
                   // tested before a body touches it.
                   if (!window || !window->alive()) return reply(err("window not found: " + name));
                   reply(body(invocation, *window));
                 });
  };
  // The reader gets the window as const, which keeps these operations from changing it through
  // that reference.
  auto reading = [&add](const std::string& op, std::function<json(const Window&)> read) {
    add(op, [read = std::move(read)](const Invocation&, Window& window) -> Result<json> {
      return read(window);
    });
  };

  reading("title", [](const Window& w) { return json(w.title()); });
  reading("scale_factor", [](const Window& w) { return json(w.scale_factor()); });
  reading("inner_size", [](const Window& w) { return to_json(w.inner_size()); });
  reading("outer_size", [](const Window& w) { return to_json(w.outer_size()); });
  reading("inner_position", [](const Window& w) { return to_json(w.inner_position()); });
  reading("outer_position", [](const Window& w) { return to_json(w.outer_position()); });
  reading("is_focused", [](const Window& w) { return json(w.is_focused()); });
  reading("is_maximized", [](const Window& w) { return json(w.is_maximized()); });
  reading("is_minimized", [](const Window& w) { return json(w.is_minimized()); });
  reading("is_fullscreen", [](const Window& w) { return json(w.is_fullscreen()); });
  reading("is_visible", [](const Window& w) { return json(w.is_visible()); });
  reading("is_decorated", [](const Window& w) { return json(w.is_decorated()); });
  reading("is_resizable", [](const Window& w) { return json(w.is_resizable()); });
  reading("is_maximizable", [](const Window& w) { return json(w.is_maximizable()); });
  reading("is_minimizable", [](const Window& w) { return json(w.is_minimizable()); });
  reading("is_closable", [](const Window& w) { return json(w.is_closable()); });
  reading("is_always_on_top", [](const Window& w) { return json(w.is_always_on_top()); });
  // No operation of the program disables a window.
  reading("is_enabled", [](const Window&) { return json(true); });
  reading("current_monitor", [](const Window& w) { return to_json(w.current_monitor()); });
  reading("primary_monitor", [](const Window& w) { return to_json(w.primary_monitor()); });
  reading("available_monitors", [](const Window& w) {
    // Starts as an explicit array, so that no monitors gives [] and not null.
    json all = json::array();
    for (const auto& monitor : w.available_monitors()) all.push_back(to_json(monitor));
    return all;
  });
  // The theme belongs to the desktop, so the window is not used, yet `add` still requires the
  // target to exist.
  reading("theme", [access](const Window&) { return json(access->theme()); });

  // Uses `add` directly because the position may be unavailable, and that error must reach the
  // page.
  add("cursor_position", [](const Invocation&, Window& w) -> Result<json> {
    auto position = w.cursor_position();
    if (!position) return position.error_value();
    return to_json(*position);
  });
  add("monitor_from_point", [](const Invocation& invocation, Window& w) -> Result<json> {
    auto x = value_arg(invocation, "x");
    if (!x) return x.error_value();
    auto y = value_arg(invocation, "y");
    if (!y) return y.error_value();
    if (!x->is_number() || !y->is_number()) {
      return err("invalid args `x` for command `monitor_from_point`: expected numbers");
    }
    // Pages may send fractions; the cast cuts them toward zero, so 1919.6 becomes 1919. A point on
    // no monitor answers null when the window reports none.
    return to_json(w.monitor_from_point({static_cast<std::int32_t>(x->get<double>()),
                                         static_cast<std::int32_t>(y->get<double>())}));
  });
  // Lists labels only. Windows that are closed but still listed are left out, as `add` would
  // refuse to act on them anyway.
  add("get_all_windows", [access](const Invocation&, Window&) -> Result<json> {
    json labels = json::array();
    for (const auto& window : access->all()) {
      if (window->alive()) labels.push_back(window->label());
    }
    return labels;
  });

  add("set_title", [](const Invocation& invocation, Window& w) -> Result<json> {
    auto title = string_arg(invocation, "value");
    if (!title) return title.error_value();
    w.set_title(*title);
    return json();
  });
  add("start_dragging", [](const Invocation&, Window& w) -> Result<json> {
    w.start_dragging();
    return json();
  });
  add("internal_toggle_maximize", [](const Invocation&, Window& w) -> Result<json> {
    // A window of fixed size is left as it is, and the page still gets a normal answer, not an
    // error.
    if (w.is_resizable()) w.toggle_maximize();
    return json();
  });
}

}  // namespace ambrin::shell
