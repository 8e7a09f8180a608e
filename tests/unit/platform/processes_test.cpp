/*
 * Covers finding processes and their environments through /proc. The parsers are fed literal stat
 * lines and environment blocks, while the other tests start real children with spawn_child and
 * look for them by pid or by a marker variable. A child shows its parent's environment until it
 * has executed its program, so those tests wait for its output or poll for the marker before they
 * assert. They end by killing the child and draining its events until none is left.
 */
#include "platform/processes.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "platform/child_process.hpp"
#include "platform/file_read.hpp"
#include "platform/process_reader.hpp"
#include "support/scratch_dir.hpp"

namespace ambrin::platform {
namespace {

// The parent is the second field after the last closing parenthesis. In the second line the name
// is "a) b (c", so counting starts behind the last ")", skips the state R and gives 99. Text
// without that shape gives nullopt, not 0.
TEST(ProcessSnapshot, ReadsParentFromStat) {
  EXPECT_EQ(parent_from_stat("42 (bash) S 7 42 42 0"), 7u);
  // The command name may hold blanks and parentheses.
  EXPECT_EQ(parent_from_stat("42 (a) b (c) R 99 1 1"), 99u);
  EXPECT_EQ(parent_from_stat("garbage"), std::nullopt);
}

TEST(ProcessSnapshot, KeepsValidEnvironmentEntries) {
  using namespace std::string_literals;
  // The byte 0xFF never occurs in UTF-8, so the middle entry is dropped whole while its neighbours
  // stay. The s suffix keeps the embedded NULs; a plain C string would end after "A=1".
  EXPECT_EQ(entries_from_environ("A=1\0B=\xFF\0C=3\0"s), (std::vector<std::string>{"A=1", "C=3"}));
  EXPECT_TRUE(entries_from_environ("").empty());
}

TEST(ProcessSnapshot, SeesAChildWithItsParentAndEnvironment) {
  // The output proves that the shell has started with the given environment. exec then keeps the
  // pid and passes the variables on, so the mark is found whether the snapshot meets sh or sleep.
  auto child = spawn_child({.program = "sh",
                            .args = {"-c", "echo running; exec sleep 5"},
                            .env = {{"SNAPSHOT_MARK", "yes"}},
                            .working_dir = {}});
  ASSERT_TRUE(child.ok());
  // Before it has executed its program, the child still holds this program's environment.
  auto first = child->events.next();
  ASSERT_TRUE(first.has_value());
  ASSERT_EQ(first->text, "running\n");
  const auto snapshot = process_snapshot();
  auto it = std::find_if(snapshot.begin(), snapshot.end(),
                         [&](const auto& p) { return p.pid == static_cast<unsigned>(child->pid); });
  ASSERT_NE(it, snapshot.end());
  EXPECT_EQ(it->parent, static_cast<unsigned>(::getpid()));
  EXPECT_NE(std::find(it->environment.begin(), it->environment.end(), "SNAPSHOT_MARK=yes"),
            it->environment.end());
  EXPECT_TRUE(kill_process(child->pid));
  std::optional<ChildEvent> last;
  while (auto e = child->events.next()) last = e;
  ASSERT_TRUE(last.has_value());
  // A child ended by a signal has no exit code. Had the sleep run to its end, the last event would
  // carry 0.
  EXPECT_EQ(last->exit_code, std::nullopt);
}

// The text matches anywhere inside a single entry, so "XMANAGED_BY=Ambrin2" holds it, but it may
// not run across a NUL, as "1\0B" does. An invalid entry rules out only itself, and empty entries
// do not count even for the empty text.
TEST(ProcessSnapshot, FindsTextInsideOneValidEnvironmentEntry) {
  using namespace std::string_literals;
  struct Case {
    std::string environ;
    std::string text;
    bool contains;
  };
  const Case cases[] = {
      {"A=1\0MANAGED_BY=Ambrin\0"s, "MANAGED_BY=Ambrin", true},
      {"XMANAGED_BY=Ambrin2"s, "MANAGED_BY=Ambrin", true},
      {"MANAGED_BY=Ambri\0n"s, "MANAGED_BY=Ambrin", false},
      // The entry holding the text is not valid UTF-8; a later valid one is.
      {"MANAGED_BY=Ambrin\xFF\0B=2\0"s, "MANAGED_BY=Ambrin", false},
      {"MANAGED_BY=Ambrin\xFF\0MANAGED_BY=Ambrin"s, "MANAGED_BY=Ambrin", true},
      {"A=\xFF\0MANAGED_BY=Ambrin"s, "MANAGED_BY=Ambrin", true},
      {""s, "MANAGED_BY=Ambrin", false},
      {"A=1\0B=2"s, "1\0B"s, false},
      // Any non-empty valid entry holds the empty text.
      {"\0\0A=1"s, "", true},
      {"\0\xFF\0"s, "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(environ_contains(c.environ, c.text), c.contains) << c.environ;
  }
}

TEST(ProcessSnapshot, FindsAMarkedChildAndItsParentWithoutTheEnvironments) {
  // Holding this program's pid, the mark is not shared with a test run at the same time, so
  // with_environ can be expected to return exactly one pid.
  const std::string mark = "PROCESSES_TEST_MARK=" + std::to_string(::getpid());
  const auto equals = mark.find('=');
  auto child = spawn_child({.program = "sleep",
                            .args = {"5"},
                            .env = {{mark.substr(0, equals), mark.substr(equals + 1)}},
                            .working_dir = {}});
  ASSERT_TRUE(child.ok());
  ProcessReader reader;
  const auto pid = static_cast<std::uint32_t>(child->pid);
  // Until exec the child still carries our own environment.
  for (int i = 0; i < 500 && !reader.environ_contains(pid, mark); ++i) ::usleep(10000);
  EXPECT_TRUE(reader.environ_contains(pid, mark));
  // One character more than the entry holds must miss, which shows that the text is compared to
  // its end.
  EXPECT_FALSE(reader.environ_contains(pid, mark + "0"));
  EXPECT_EQ(reader.with_environ(mark), std::vector<std::uint32_t>{pid});
  const auto parents = reader.parents();
  auto it =
      std::find_if(parents.begin(), parents.end(), [&](const auto& p) { return p.pid == pid; });
  ASSERT_NE(it, parents.end());
  EXPECT_EQ(it->parent, static_cast<std::uint32_t>(::getpid()));
  EXPECT_TRUE(kill_process(child->pid));
  // The two checks below need the child to be gone, so the events are drained first.
  while (child->events.next()) {
  }
  EXPECT_FALSE(reader.environ_contains(pid, mark));
  EXPECT_TRUE(reader.with_environ(mark).empty());
}

TEST(KillOwnChild, EndsOnlyAChildOfThisProgram) {
  auto child = spawn_child({.program = "sleep", .args = {"30"}, .env = {}, .working_dir = {}});
  ASSERT_TRUE(child.ok());
  // This program and process 1 are both running but are not its children. The refusal has to come
  // before any signal, or the test would end itself.
  EXPECT_FALSE(kill_own_child(static_cast<std::uint32_t>(::getpid())));
  EXPECT_FALSE(kill_own_child(1));
  EXPECT_TRUE(kill_own_child(static_cast<std::uint32_t>(child->pid)));
  while (child->events.next()) {
  }
  // Reaped: the id no longer names a child.
  EXPECT_FALSE(kill_own_child(static_cast<std::uint32_t>(child->pid)));
}

// A /proc/<pid>/stat line with the given state, flags, start of code and environment bounds
// (fields 3, 9, 26, 50 and 51; the others 0).
std::string stat_line(char state, unsigned long flags, std::uint64_t start_code,
                      std::uint64_t env_start, std::uint64_t env_end) {
  // Index 0 is field 3, so field n sits at n - 3. Fifty entries reach field 52, and the last
  // bound, field 51, lands at index 48.
  std::vector<std::string> fields(50, "0");
  fields[0] = std::string(1, state);
  fields[9 - 3] = std::to_string(flags);
  fields[26 - 3] = std::to_string(start_code);
  fields[50 - 3] = std::to_string(env_start);
  fields[51 - 3] = std::to_string(env_end);
  // The name is "a) (b", so a reader that stops at the first ")" would take every field from the
  // wrong place.
  std::string line = "42 (a) (b)";
  for (const auto& field : fields) line += " " + field;
  return line + "\n";
}

// An empty read is final only if the stat line says so. With a start of code of 0, equal bounds
// prove nothing yet; once it is set, equal bounds mean a truly empty environment, and bounds 80
// bytes apart mean the read came too early. The rows "in exec, no environment yet" and "ending"
// differ only by 4 in the flags, which turns the answer to false.
TEST(ProcessSnapshot, ReadsAnEmptyEnvironmentAgainOnlyWhileItMayYetAppear) {
  constexpr std::uint64_t code = 0x55d0a0000000;
  constexpr std::uint64_t env = 0x7ffd00001000;
  struct Case {
    const char* what;
    std::string stat;
    bool pending;
  } cases[] = {
      {"in exec, no environment yet", stat_line('R', 0x400000, 0, 0, 0), true},
      {"in exec, bounds set before the code", stat_line('R', 0x400000, 0, env, env), true},
      {"laid out, read while an exec ended", stat_line('S', 0x400000, code, env, env + 80), true},
      {"laid out empty", stat_line('S', 0x400000, code, env, env), false},
      {"ended", stat_line('Z', 0x400000, 0, 0, 0), false},
      {"ending", stat_line('R', 0x400004, 0, 0, 0), false},
      {"kernel thread", stat_line('I', 0x208040, 0, 0, 0), false},
      {"cut short", "42 (a) R 1 1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(environment_pending(c.stat), c.pending) << c.what;
}

// While a process is in exec its environment reads empty for a moment. A process that execs
// itself over and over spends much of its time there, and every read must still find its mark.
TEST(ProcessSnapshot, SeesTheMarkOfAProcessThatIsInTheMiddleOfAnExec) {
  testing::ScratchDir temp;
  const auto script = temp / "again.sh";
  // The script replaces itself with itself. Pid and environment survive each exec, so the mark
  // stays the same while the process keeps passing through the moment in which it cannot be read.
  testing::write_script(script, "exec \"$0\"\n");
  const std::string mark = "EXEC_MARK=" + std::to_string(::getpid());
  // "EXEC_MARK=" is 10 characters long, so substr(10) leaves the value alone.
  auto child = spawn_child(
      {.program = script.string(), .args = {}, .env = {{"EXEC_MARK", mark.substr(10)}}});
  ASSERT_TRUE(child.ok()) << child.error();
  const auto pid = static_cast<std::uint32_t>(child->pid);
  // Wraps each way of looking in the same yes-or-no call, so one loop can count the misses of all
  // three.
  struct Reader {
    const char* name;
    std::function<bool()> sees;
  };
  ProcessReader reader;
  const Reader readers[] = {
      {"environ_contains", [&] { return reader.environ_contains(pid, mark); }},
      {"with_environ",
       [&] {
         const auto marked = reader.with_environ(mark);
         return std::find(marked.begin(), marked.end(), pid) != marked.end();
       }},
      {"process_snapshot",
       [&] {
         for (const auto& process : process_snapshot()) {
           if (process.pid == pid)
             return std::find(process.environment.begin(), process.environment.end(), mark) !=
                    process.environment.end();
         }
         // A snapshot without the pid counts as a miss too.
         return false;
       }},
  };
  // Running its own program with the mark: the child's exec of the script has begun.
  bool running = false;
  for (int i = 0; i < 2000 && !running; ++i) {
    const auto cmdline = read_whole_file("/proc/" + std::to_string(pid) + "/cmdline");
    running = cmdline && cmdline->find(script.string()) != std::string::npos &&
              reader.environ_contains(pid, mark);
    if (!running) ::usleep(1000);
  }
  // Does not return on failure, because the script never ends by itself and kill_process below
  // must still run.
  EXPECT_TRUE(running);
  for (const auto& r : readers) {
    int missed = 0;
    for (int i = 0; i < 200; ++i) missed += r.sees() ? 0 : 1;
    EXPECT_EQ(missed, 0) << r.name;
  }
  EXPECT_TRUE(kill_process(child->pid));
  while (child->events.next()) {
  }
}

}  // namespace
}  // namespace ambrin::platform
