/*
 * Calls the app, log and process facilities through a registry, as a page would, and compares
 * their answers and side effects. Each test registers just the facility it needs. The log tests
 * look at captured records and at the real log file, while the restart test forks, because a
 * successful restart does not come back to its caller. The last test reads the start data of the
 * running test program.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "platform/self_environment.hpp"
#include "shell/facilities/facilities.hpp"
#include "support/facility_call.hpp"
#include "support/log_capture.hpp"
#include "support/scratch_dir.hpp"

namespace ambrin::shell {
namespace {

using nlohmann::json;

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison and not as an exception.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AppFacility, AnswersTheProgramsIdentity) {
  FacilityRegistry registry;
  add_app_facility(registry, {"Ambrin", "0.5.1", "com.ambrin.client", "2.50.6"});
  std::vector<std::pair<std::string, std::string>> cases = {{"name", "Ambrin"},
                                                            {"version", "0.5.1"},
                                                            {"identifier", "com.ambrin.client"},
                                                            {"shell_version", "2.50.6"}};
  for (const auto& [op, text] : cases) {
    auto answer = testing::call_facility(registry, "plugin:app|" + op, json::object(), "settings");
    ASSERT_TRUE(answer && answer->ok()) << op;
    EXPECT_EQ(answer->value(), json(text));
  }
}

TEST(LogFacility, WritesPageRecordsOfEveryLevelUnderTheWebviewTarget) {
  FacilityRegistry registry;
  add_log_facility(registry);
  testing::LogCapture capture;
  // Levels 1 to 5 run from trace to error, so level 2 with message `m2` is recorded as
  // `webview|debug|m2`.
  for (int level = 1; level <= 5; ++level) {
    auto answer = testing::call_facility(
        registry, "plugin:log|log", {{"level", level}, {"message", "m" + std::to_string(level)}});
    ASSERT_TRUE(answer && answer->ok());
  }
  // A location is joined to the target with a colon, and the message stays unchanged.
  ASSERT_TRUE(testing::call_facility(registry, "plugin:log|log",
                                     {{"level", 3}, {"message", "here"}, {"location", "page.ts:3"}})
                  ->ok());
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{"webview|trace|m1", "webview|debug|m2", "webview|info|m3",
                                      "webview|warning|m4", "webview|error|m5",
                                      "webview:page.ts:3|info|here"}));

  // One number outside 1 to 5, one level given as text and one record without a message: each must
  // be answered with an error.
  for (json bad : {json{{"level", 0}, {"message", "x"}}, json{{"level", "info"}, {"message", "x"}},
                   json{{"level", 3}}}) {
    auto answer = testing::call_facility(registry, "plugin:log|log", bad);
    EXPECT_FALSE(answer->ok()) << bad;
  }
}

TEST(LogFacility, ProgramLogFileHoldsTimeLevelTargetAndMessage) {
  testing::ScratchDir dir;
  AppPaths paths{dir.path(), dir.path() / "data", dir.path() / "config", dir.path(), "com.test"};
  ASSERT_TRUE(open_program_log(paths, "Ambrin").ok());
  log::get("ambrin_client_lib::shell::test")->debug("to the file {}", 1);
  // The file is read right after the call with no flush in between, so even a debug record must
  // have reached it by then.
  auto text = read_text(paths.log_dir() / "Ambrin.log");
  EXPECT_THAT(text,
              ::testing::ContainsRegex(R"(\[[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]+\] \[debug\] )"
                                       R"(\[ambrin_client_lib::shell::test\] to the file 1)"));
}

TEST(ProcessFacility, RestartRunsTheProgramAgainWithItsArgumentsAndNoOldDescriptors) {
  testing::ScratchDir dir;
  auto out = dir.path() / "started";
  auto saved = dir.path() / "saved";
  std::string script = AMBRIN_TEST_FIXTURES "/restart/record_start.sh";

  // The restart happens in a child process, so the test process survives to wait for it and read
  // the files it wrote.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fd = ::open("/dev/null", O_RDONLY);  // no close-on-exec
    // The copy gets the fixed number 9, and `dup2` leaves it without close-on-exec, so it would
    // stay open across an exec unless the restart deals with it.
    if (fd < 0 || ::dup2(fd, 9) < 0) ::_exit(2);
    platform::set_for_self("AMBRIN_TEST_SELF_ONLY", "ours");
    FacilityRegistry registry;
    add_process_facility(
        registry,
        [&] {
          // The first argument is the program's own name, as in `argv`; what the script receives
          // as parameters starts with `out`.
          return ProgramStart{script, {script, out.string(), "--automation"}};
        },
        [&] { std::ofstream(saved) << "saved"; });
    // A restart that works never gets past this call. If it returns, the child ends with 3, and
    // `_exit` keeps it from running the exit handlers it inherited from the test program.
    testing::call_facility(registry, "plugin:process|restart");
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // Zero can only come from the started script: 2 means the descriptor could not be set up, 3 that
  // the restart returned.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The second callback has to run before the program is replaced, since nothing of the old one
  // runs afterwards.
  EXPECT_EQ(read_text(saved), "saved");
  EXPECT_EQ(read_text(out), "--automation\nunset\n");
}

TEST(ProcessFacility, AFailedRestartIsAnswered) {
  FacilityRegistry registry;
  // The save callback may be null. The failure comes back as an ordinary error that names the
  // executable and the system's reason.
  add_process_facility(
      registry,
      [] {
        return ProgramStart{"/nonexistent/ambrin", {"ambrin"}};
      },
      nullptr);
  auto answer = testing::call_facility(registry, "plugin:process|restart");
  ASSERT_TRUE(answer && !answer->ok());
  EXPECT_EQ(answer->error(), "cannot restart /nonexistent/ambrin: No such file or directory");
}

TEST(ProgramStart, ReadsThisProcess) {
  auto start = current_program_start();
  ASSERT_TRUE(start.ok()) << start.error();
  EXPECT_EQ(start->executable.filename(), "ambrin_tests");
  ASSERT_FALSE(start->args.empty());
  // The first argument may carry a path in front of the name, so it is searched and not compared
  // whole.
  EXPECT_NE(start->args[0].find("ambrin_tests"), std::string::npos);
}

}  // namespace
}  // namespace ambrin::shell
