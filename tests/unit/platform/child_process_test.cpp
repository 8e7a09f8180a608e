/*
 * Starts real programs, mostly short shell scripts, and checks the events that come back: output
 * lines of both streams and a termination event with the exit code. program and sh build a
 * command, run starts it, collect reads its events to the end and texts picks the lines of one
 * stream. Tests that use run therefore judge a finished list. The others call spawn_child
 * themselves to see a failed start or what happens to a child nobody follows.
 */
#include "platform/child_process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/self_environment.hpp"
#include "support/scoped_env.hpp"
#include "support/scratch_dir.hpp"

namespace ambrin::platform {
namespace {

using Kind = ChildEvent::Kind;

// Takes over the child and reads until no event is left. That can be later than the termination
// event, as output may still follow it.
std::vector<ChildEvent> collect(Child child) {
  std::vector<ChildEvent> events;
  while (auto event = child.events.next()) events.push_back(std::move(*event));
  return events;
}

std::vector<ChildEvent> run(ChildCommand command) {
  auto child = spawn_child(command);
  EXPECT_TRUE(child.ok()) << (child.ok() ? "" : child.error());
  // A failed start is already reported above; the empty list lets the caller go on, so tests check
  // the size before they index.
  if (!child) return {};
  return collect(std::move(*child));
}

ChildCommand program(std::string name, std::vector<std::string> args = {}) {
  ChildCommand command;
  command.program = std::move(name);
  command.args = std::move(args);
  return command;
}

ChildCommand sh(std::string script) {
  // The script travels as one argument, so only the shell interprets it and nothing has to be
  // quoted on the way.
  return program("/bin/sh", {"-c", std::move(script)});
}

std::vector<std::string> texts(const std::vector<ChildEvent>& events, Kind kind) {
  std::vector<std::string> out;
  for (const auto& e : events) {
    if (e.kind == kind) out.push_back(e.text);
  }
  return out;
}

TEST(ChildProcess, DeliversLinesOfBothStreamsThenTheExitCode) {
  auto events =
      run(sh("printf 'one\\n'; printf 'warn\\r\\n' >&2; sleep 0.05; printf 'two\\rthree'; "
             "printf 'bad \\377\\n' >&2; exit 3"));
  ASSERT_FALSE(events.empty());
  // A lone carriage return ends a line too, and the rest without a line end still arrives. The
  // streams are compared one by one because two pipes have no fixed order between them.
  EXPECT_EQ(texts(events, Kind::Stdout), (std::vector<std::string>{"one\n", "two\r", "three"}));
  // The byte \377 is not valid UTF-8 and arrives as the replacement character, three bytes long.
  EXPECT_EQ(texts(events, Kind::Stderr),
            (std::vector<std::string>{"warn\r\n", "bad \xEF\xBF\xBD\n"}));
  EXPECT_EQ(events.back().kind, Kind::Terminated);
  EXPECT_EQ(events.back().exit_code, 3);
  // Output written before the pause comes before output written after it.
  EXPECT_EQ(events[0].text, "one\n");
}

TEST(ChildProcess, ASignalEndsWithoutExitCode) {
  auto events = run(sh("kill -9 $$"));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::Terminated);
  // A missing code keeps death by a signal apart from every real exit code.
  EXPECT_EQ(events[0].exit_code, std::nullopt);
}

TEST(ChildProcess, InputIsClosedAtOnce) {
  // cat ends at end of input; it would wait forever on an open pipe.
  auto events = run(program("cat"));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].exit_code, 0);
}

TEST(ChildProcess, EnvironmentIsSetOverOrReplacesTheInheritedOne) {
  const testing::ScopedEnv inherited("AMBRIN_TEST_INHERITED", "kept");
  auto over = sh("printf '%s|%s\\n' \"$AMBRIN_TEST_INHERITED\" \"$AMBRIN_TEST_SET\"");
  over.env = {{"AMBRIN_TEST_SET", "new"}};
  EXPECT_EQ(texts(run(over), Kind::Stdout), std::vector<std::string>{"kept|new\n"});

  auto cleared = sh("env");
  cleared.env = {{"ONLY", "this"}};
  cleared.clear_env = true;
  // /bin/sh may add PWD and the like of its own, but nothing inherited.
  auto lines = texts(run(cleared), Kind::Stdout);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "ONLY=this\n"), lines.end());
  // The variable is still set in this process, so its absence from the list is the work of
  // clear_env.
  for (const auto& line : lines) EXPECT_EQ(line.find("AMBRIN_TEST_INHERITED"), std::string::npos);
}

TEST(ChildProcess, VariablesSetForTheProgramAloneStayOutOfItsChildren) {
  const testing::ScopedEnv user("AMBRIN_TEST_USER_SET", "user");
  set_for_self("AMBRIN_TEST_USER_SET", "ours");
  set_for_self("AMBRIN_TEST_SELF_ONLY", "ours");
  EXPECT_STREQ(std::getenv("AMBRIN_TEST_SELF_ONLY"), "ours");
  // A variable that already has a value is left alone, so the user's setting wins over the
  // program's.
  EXPECT_STREQ(std::getenv("AMBRIN_TEST_USER_SET"), "user");
  // The form with "-unset" prints that word only if the variable is missing, so an empty value
  // passed to the child would show up as a difference.
  auto child = sh("printf '%s|%s\\n' \"${AMBRIN_TEST_SELF_ONLY-unset}\" \"$AMBRIN_TEST_USER_SET\"");
  EXPECT_EQ(texts(run(child), Kind::Stdout), std::vector<std::string>{"unset|user\n"});
  ::unsetenv("AMBRIN_TEST_SELF_ONLY");
}

TEST(ChildProcess, RunsInTheWorkingFolder) {
  testing::ScratchDir dir;
  auto command = sh("pwd");
  command.working_dir = dir.path();
  // pwd prints the resolved path, while the scratch path may lead through a symbolic link.
  EXPECT_EQ(texts(run(command), Kind::Stdout),
            std::vector<std::string>{std::filesystem::canonical(dir.path()).string() + "\n"});
}

TEST(ChildProcess, AStartFailureIsAnErrorText) {
  auto missing = spawn_child(program("/nonexistent/program"));
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("No such file or directory"), std::string::npos);

  testing::ScratchDir dir;
  // This program exists, so the absent folder is the one thing that can make the start fail.
  auto in_absent_dir = program("/bin/true");
  in_absent_dir.working_dir = dir / "absent";
  auto bad_dir = spawn_child(in_absent_dir);
  EXPECT_FALSE(bad_dir.ok());
}

TEST(ChildProcess, NoDescriptorOfTheProgramReachesTheChild) {
  // A descriptor without close-on-exec, as a careless library might leave one.
  testing::ScratchDir dir;
  testing::write_file(dir / "f", "x");
  const int opened = ::open((dir / "f").c_str(), O_RDONLY);
  ASSERT_GE(opened, 0);
  // dup2 leaves close-on-exec off on the copy. The number 100 is far above those ls gets by
  // itself, so a leak would appear as an extra line.
  ASSERT_EQ(::dup2(opened, 100), 100);
  ::close(opened);
  auto lines = texts(run(program("ls", {"/proc/self/fd"})), Kind::Stdout);
  ::close(100);
  // 0-2, and the one ls opens to read the folder.
  EXPECT_EQ(lines, (std::vector<std::string>{"0\n", "1\n", "2\n", "3\n"}));
}

TEST(ChildProcess, LinesAfterTheEndOfTheChildStillArrive) {
  // The grandchild keeps the output open and writes after the child ended.
  auto events = run(sh("(sleep 0.2; echo late) & echo early"));
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].text, "early\n");
  EXPECT_EQ(events[1].kind, Kind::Terminated);
  EXPECT_EQ(events[2].text, "late\n");
}

TEST(ChildProcess, TheChildIsReapedWhenNobodyFollowsIt) {
  int pid = 0;
  {
    // The child object goes out of scope with its events unread; only the id is kept for the
    // check.
    auto child = spawn_child(sh("exit 0"));
    ASSERT_TRUE(child.ok());
    pid = child->pid;
  }
  // No zombie stays behind: the id stops naming a child of ours. Asked without
  // reaping (WNOWAIT) and not through /proc, where the id may soon name another
  // program's process.
  const auto still_ours = [pid] {
    siginfo_t info{};
    // The call succeeds while the id names a child of this process, running or ended, and fails
    // once the child has been reaped.
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
  };
  // Reaping happens in its own time, so the check is repeated for about two seconds at most.
  for (int i = 0; i < 200 && still_ours(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(still_ours());
}

TEST(MergeEnvironment, SetsOverOrReplaces) {
  EnvEntries base = {{"A", "1"}, {"B", "2"}};
  // B keeps its place and gets the new value, and C is added at the end. With true, as below,
  // nothing of the base remains.
  EXPECT_EQ(merge_environment(base, {{"B", "x"}, {"C", "3"}}, false),
            (EnvEntries{{"A", "1"}, {"B", "x"}, {"C", "3"}}));
  EXPECT_EQ(merge_environment(base, {{"C", "3"}}, true), (EnvEntries{{"C", "3"}}));
}

}  // namespace
}  // namespace ambrin::platform
