#include "platform/process_reader.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/child_process.hpp"
#include "platform/file_read.hpp"
#include "platform/processes.hpp"

namespace ambrin::platform {
namespace {

// What an answer of parents() says of one process: absent, or present with its parent.
std::optional<std::optional<std::uint32_t>> entry_of(const std::vector<ProcessParent>& parents,
                                                     std::uint32_t pid) {
  for (const auto& process : parents) {
    if (process.pid == pid) return process.parent;
  }
  return std::nullopt;
}

std::uint32_t pid_line(ChildEvents& events) {
  const auto line = events.next();
  return line ? static_cast<std::uint32_t>(std::stoul(line->text)) : 0;
}

// Waits, bounded, until the process has ended and awaits its reaping.
bool wait_for_zombie(std::uint32_t pid) {
  const auto path = "/proc/" + std::to_string(pid) + "/stat";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    const auto stat = read_whole_file(path);
    if (stat && stat->find(") Z ") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// One reader across calls answers as a fresh read would, whether its pidfds tell reaping or not,
// it holds none, or it lists /proc every time: a child started after the previous call is seen,
// an ended one is left out before and after its reaping, and a child whose parent ended shows
// its new parent.
TEST(ProcessReader, HeldAcrossCallsAnswersAsAFreshRead) {
  const auto self = static_cast<std::uint32_t>(::getpid());
  for (const auto options :
       {ProcessReader::machine_options(), ProcessReader::Options{4096, true, false},
        ProcessReader::Options{4096, false, true}, ProcessReader::Options{0, true, true}}) {
    SCOPED_TRACE("room " + std::to_string(options.pidfd_room) + ", reaping reported " +
                 std::to_string(options.reaping_reported) + ", last pid read " +
                 std::to_string(options.last_pid_readable));
    ProcessReader held(options);
    // The exec'd sleep never reaps the shell's two background sleeps, which leave the output
    // pipes alone so that the stream ends with the parent.
    const std::string background = "sleep 30 >/dev/null 2>&1 & echo $!; ";
    auto parent = spawn_child({.program = "sh",
                               .args = {"-c", background + background + "exec sleep 30"},
                               .env = {},
                               .working_dir = {}});
    ASSERT_TRUE(parent.ok());
    const auto parent_pid = static_cast<std::uint32_t>(parent->pid);
    const auto ended = pid_line(parent->events);
    const auto orphan = pid_line(parent->events);
    ASSERT_NE(ended, 0u);
    ASSERT_NE(orphan, 0u);

    auto first = held.parents();
    EXPECT_EQ(entry_of(first, parent_pid), std::optional<std::uint32_t>(self));
    EXPECT_EQ(entry_of(first, ended), std::optional<std::uint32_t>(parent_pid));
    EXPECT_EQ(entry_of(first, orphan), std::optional<std::uint32_t>(parent_pid));

    auto later = spawn_child({.program = "sleep", .args = {"30"}, .env = {}, .working_dir = {}});
    ASSERT_TRUE(later.ok());
    const auto later_pid = static_cast<std::uint32_t>(later->pid);
    EXPECT_EQ(entry_of(held.parents(), later_pid), std::optional<std::uint32_t>(self));

    ASSERT_TRUE(kill_process(ended));
    ASSERT_TRUE(wait_for_zombie(ended));
    auto after_end = held.parents();
    EXPECT_EQ(entry_of(after_end, ended), std::nullopt);
    EXPECT_EQ(entry_of(after_end, orphan), std::optional<std::uint32_t>(parent_pid));
    // Asked again while it still awaits its reaping.
    EXPECT_EQ(entry_of(held.parents(), ended), std::nullopt);

    // Its parent ends and is reaped: the orphan is handed to another process.
    ASSERT_TRUE(kill_process(parent->pid));
    while (parent->events.next()) {
    }
    auto after_parent = held.parents();
    const auto fresh = ProcessReader().parents();
    EXPECT_EQ(entry_of(after_parent, parent_pid), std::nullopt);
    ASSERT_TRUE(entry_of(fresh, orphan).has_value());
    EXPECT_NE(entry_of(fresh, orphan), std::optional<std::uint32_t>(parent_pid));
    EXPECT_EQ(entry_of(after_parent, orphan), entry_of(fresh, orphan));

    ASSERT_TRUE(kill_process(later->pid));
    while (later->events.next()) {
    }
    EXPECT_EQ(entry_of(held.parents(), later_pid), std::nullopt);
    kill_process(orphan);
  }
}

}  // namespace
}  // namespace ambrin::platform
