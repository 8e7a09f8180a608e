/*
 * Takes the program from its arguments to the end of its process. The application context is built
 * first, on a thread of its own; `--version` needs nothing more and ends before the display is
 * opened. Otherwise the display, the paths and the application come up, followed by facilities,
 * command bodies, dispatcher, windows and setup. After the main loop the exit hook and the flushes
 * are called explicitly, because `_Exit` runs no destructors or exit handlers.
 */
#include "lib/run.hpp"

#include <pthread.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>

#include "shell/gtk/gtk_app.hpp"
#include "shell/gtk/session_end.hpp"

namespace ambrin::lib {
namespace {

// In bytes, 8,388,608. The error text for a failed thread creation spells the size out, so the two
// change together.
constexpr std::size_t kContextStack = 8 * 1024 * 1024;

// Brings the result back from the builder thread: `context` is set on success, otherwise `failure`
// has the reason.
struct ContextOutcome {
  std::optional<context::AppContext> context;
  std::string failure;
};

// An exception leaving a thread's start function would terminate the process, so standard
// exceptions are kept as text for the creating thread to report.
void* context_thread_main(void* data) {
  auto& outcome = *static_cast<ContextOutcome*>(data);
  try {
    outcome.context = context::build_context();
  } catch (const std::exception& e) {
    outcome.failure = e.what();
  }
  return nullptr;
}

context::AppContext build_context_on_thread() {
  ContextOutcome outcome;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, &context_thread_main, &outcome);
  pthread_attr_destroy(&attr);
  // The pthread calls return their error number instead of setting `errno`, hence `strerror(rc)`.
  if (rc != 0) {
    fail_startup(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  }
  // The thread writes into `outcome` on this stack frame, so the join must come before it is read
  // or goes out of scope.
  pthread_join(thread, nullptr);
  if (!outcome.context) {
    fail_startup(outcome.failure +
                 "\nthe generated application context failed during its creation");
  }
  return std::move(*outcome.context);
}

}  // namespace

// Only exact matches count: `--version=1` sets nothing, and unknown arguments are ignored.
RunOptions parse_run_options(const std::vector<std::string>& args) {
  RunOptions options;
  for (const auto& arg : args) {
    if (arg == "--automation") options.automation = true;
    if (arg == "--version") options.version = true;
  }
  return options;
}

void run(const Program& program, const RunOptions& options) {
  auto context = build_context_on_thread();
  if (options.version) {
    std::printf("%s\n", context.version.text().c_str());
    // `_Exit` does not flush stdio, so a version printed to a pipe could be lost without this.
    std::fflush(stdout);
    std::_Exit(0);
  }

  if (!shell::gtk::GtkApp::open_display()) {
    fail_startup("error while running application: cannot open the display");
  }
  auto exe_dir = executable_dir();
  if (!exe_dir) fail_startup("error while running application: " + exe_dir.error());
  auto paths = app_paths_from(process_env(), *exe_dir, context.identifier);
  if (!paths) fail_startup("error while running application: " + paths.error());
  if (auto link = installed_program_link(*exe_dir)) paths->stable_executable_dir = *link;

  // Never destroyed: the process ends with _Exit below, dropping tasks that still run.
  auto owner = std::make_unique<shell::gtk::GtkApp>(std::move(context), std::move(*paths),
                                                    shell::gtk::GtkAppOptions{options.automation});
  // The lambdas below keep this raw pointer. It stays valid because `owner` lives in a function
  // that never returns.
  auto* app = owner.get();
  // Must come before `command_bodies`: the bodies made in `program()` use the context and stores
  // that this hook creates.
  if (program.add_facilities) program.add_facilities(*app);
  // Without a hook the bodies are all empty, so known commands answer that they are not available.
  auto bodies = std::make_shared<const CommandBodies>(
      program.command_bodies ? program.command_bodies(*app) : CommandBodies{});
  CommandHost host{.spawn = [app](std::function<void()> task) { app->spawn(std::move(task)); },
                   .channel = [app](const std::string& label,
                                    std::uint32_t id) { return app->channel(label, id); }};
  app->set_dispatcher(
      [bodies, host](const shell::Invocation& call, const shell::CommandReply& reply) {
        return dispatch_command(bodies, host, call, reply);
      });

  // `setup` looks up the window `main`, so the windows have to exist first.
  if (auto created = app->create_declared_windows(); !created) {
    fail_startup("Failed to setup app: " + created.error());
  }
  if (auto ready = setup(*app, program.setup); !ready) {
    fail_startup("Failed to setup app: error encountered during setup hook: " + ready.error());
  }
  // The session's end closes the program the way the main window's close does.
  shell::gtk::on_session_end([app] { app->close_all_and_quit(); });
  app->run_loop();
  if (program.at_exit) program.at_exit(*app);

  // Comes after `at_exit`, so that lines logged by the hook are written out too.
  spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& l) { l->flush(); });
  std::fflush(stdout);
  std::_Exit(0);
}

void fail_startup(const std::string& message) {
  spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& l) { l->flush(); });
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  // Tasks may still run; they are dropped, never joined.
  std::_Exit(101);
}

}  // namespace ambrin::lib
