#include "shell/gtk/session_end.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace ambrin::shell::gtk {
namespace {

// Each case runs in a fresh process: the first signal must reach the close,
// and the second, sent from inside the close, must end the process at once.
TEST(SessionEnd, FirstSignalClosesAndTheSecondEndsAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    EXPECT_EXIT(
        {
          GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
          on_session_end([signal] {
            std::fprintf(stderr, "closing on %d\n", signal);
            ::kill(::getpid(), signal);
          });
          // Bounded: a swallowed second signal ends the run with another outcome.
          g_timeout_add_seconds(
              20, [](gpointer) -> gboolean { std::_Exit(3); }, nullptr);
          ::kill(::getpid(), signal);
          g_main_loop_run(loop);
        },
        ::testing::KilledBySignal(signal), "closing on " + std::to_string(signal))
        << signal;
  }
}

}  // namespace
}  // namespace ambrin::shell::gtk
