/*
 * Runs a program with `--version` and parses the first line it prints, while a second thread keeps
 * the time. The calling thread reads the child's events until the program has ended; the watching
 * thread sleeps on a condition variable and kills the child's process group once the limit passes.
 * `done` and `late` carry the outcome between the two, and the join comes before `late` is read.
 */
#include "shell/updater/program_version.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/child_process.hpp"
#include "platform/processes.hpp"

namespace ambrin::shell::updater {

Result<SemVer> program_version(const std::filesystem::path& executable,
                               std::chrono::milliseconds limit) {
  platform::ChildCommand command{executable.string(),      {"--version"}, {}, true,
                                 executable.parent_path(), true};
  auto child = platform::spawn_child(command);
  if (!child) return err("cannot run " + executable.string() + ": " + child.error());
  const auto group = static_cast<std::uint32_t>(child->pid);

  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  bool late = false;
  std::thread watch([&] {
    std::unique_lock lock(mutex);
    // The predicate also covers a program that ended before this wait began: `done` is then
    // already true and the wait returns at once.
    if (!ended.wait_for(lock, limit, [&] { return done; })) {
      late = true;
      platform::kill_process_group(group);
    }
  });
  // The answer is complete once the program has ended: whatever it started and left running
  // ends with its group, so that nothing holding its output open can hold the answer back.
  std::string first_line;
  // Stays empty when the events run out without a Terminated one; an empty optional differs from
  // 0, so that counts as a failure below.
  std::optional<int> exit_code;
  while (auto event = child->events.next()) {
    if (event->kind == platform::ChildEvent::Kind::Stdout && first_line.empty()) {
      first_line = event->text;
    } else if (event->kind == platform::ChildEvent::Kind::Terminated) {
      exit_code = event->exit_code;
      break;
    }
  }
  platform::kill_process_group(group);
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  ended.notify_all();
  watch.join();

  const std::string failure = executable.string() + " does not tell its version";
  // Tested before the exit code, since a program killed for lateness would otherwise get the
  // vaguer message.
  if (late) return err(failure + ": no answer within " + std::to_string(limit.count()) + " ms");
  if (exit_code != 0) return err(failure);
  while (!first_line.empty() && (first_line.back() == '\n' || first_line.back() == '\r')) {
    first_line.pop_back();
  }
  auto version = parse_semver(first_line);
  if (!version) return err(failure + ": " + version.error());
  return version;
}

}  // namespace ambrin::shell::updater
