#pragma once

#include <functional>

namespace ambrin::shell::gtk {

// The end of the user's session or a request to end the program: SIGTERM
// (logout, `kill`), SIGHUP (the terminal went away), SIGINT (Ctrl+C). The
// first of them runs `close` on the main loop; the signals then have their
// default action again, so that a second one ends the program at once.
// Call once, on the thread that runs the main loop, before it runs.
void on_session_end(std::function<void()> close);

}  // namespace ambrin::shell::gtk
