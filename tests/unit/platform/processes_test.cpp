#include "platform/processes.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "platform/child_process.hpp"
#include "platform/process_reader.hpp"

namespace ambrin::platform {
namespace {

TEST(ProcessSnapshot, ReadsParentFromStat) {
  EXPECT_EQ(parent_from_stat("42 (bash) S 7 42 42 0"), 7u);
  // The command name may hold blanks and parentheses.
  EXPECT_EQ(parent_from_stat("42 (a) b (c) R 99 1 1"), 99u);
  EXPECT_EQ(parent_from_stat("garbage"), std::nullopt);
}

TEST(ProcessSnapshot, KeepsValidEnvironmentEntries) {
  using namespace std::string_literals;
  EXPECT_EQ(entries_from_environ("A=1\0B=\xFF\0C=3\0"s), (std::vector<std::string>{"A=1", "C=3"}));
  EXPECT_TRUE(entries_from_environ("").empty());
}

TEST(ProcessSnapshot, SeesAChildWithItsParentAndEnvironment) {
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
  EXPECT_EQ(last->exit_code, std::nullopt);
}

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
  EXPECT_FALSE(reader.environ_contains(pid, mark + "0"));
  EXPECT_EQ(reader.with_environ(mark), std::vector<std::uint32_t>{pid});
  const auto parents = reader.parents();
  auto it =
      std::find_if(parents.begin(), parents.end(), [&](const auto& p) { return p.pid == pid; });
  ASSERT_NE(it, parents.end());
  EXPECT_EQ(it->parent, static_cast<std::uint32_t>(::getpid()));
  EXPECT_TRUE(kill_process(child->pid));
  while (child->events.next()) {
  }
  EXPECT_FALSE(reader.environ_contains(pid, mark));
  EXPECT_TRUE(reader.with_environ(mark).empty());
}

TEST(KillOwnChild, EndsOnlyAChildOfThisProgram) {
  auto child = spawn_child({.program = "sleep", .args = {"30"}, .env = {}, .working_dir = {}});
  ASSERT_TRUE(child.ok());
  EXPECT_FALSE(kill_own_child(static_cast<std::uint32_t>(::getpid())));
  EXPECT_FALSE(kill_own_child(1));
  EXPECT_TRUE(kill_own_child(static_cast<std::uint32_t>(child->pid)));
  while (child->events.next()) {
  }
  // Reaped: the id no longer names a child.
  EXPECT_FALSE(kill_own_child(static_cast<std::uint32_t>(child->pid)));
}

}  // namespace
}  // namespace ambrin::platform
