/*
 * Turns the first of several termination signals into one call of a stored callback on the main
 * loop, after handing the signals back to the system's default handling.
 */
#include "shell/gtk/session_end.hpp"

#include <glib-unix.h>
#include <signal.h>

#include <array>

namespace ambrin::shell::gtk {
namespace {

constexpr std::array kSignals{SIGTERM, SIGHUP, SIGINT};

struct SessionEnd {
  std::function<void()> close;
  std::array<guint, kSignals.size()> sources{};
};

gboolean on_signal(gpointer data) {
  auto& state = *static_cast<SessionEnd*>(data);
  for (guint& source : state.sources) {
    // The source being dispatched is left out: returning G_SOURCE_REMOVE below already removes it.
    if (source != 0 && source != g_source_get_id(g_main_current_source())) g_source_remove(source);
    source = 0;
  }
  // Done before close runs, so a signal that arrives while it is still working ends the process.
  for (int signal : kSignals) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
  state.close();
  return G_SOURCE_REMOVE;
}

}  // namespace

void on_session_end(std::function<void()> close) {
  // Lives as long as the program: the sources refer to it.
  static SessionEnd state;
  state.close = std::move(close);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    state.sources[i] = g_unix_signal_add(kSignals[i], &on_signal, &state);
  }
}

}  // namespace ambrin::shell::gtk
