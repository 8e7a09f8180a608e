/*
 * Checks how the runtime starts, reuses and ends its worker threads. A spawned task goes to an
 * idle worker if there is one and otherwise to a new one, so blocked tasks do not hold up others.
 * Latches and a condition variable make the tests wait for tasks, and the worker counts then show
 * which path was taken.
 */
#include "shell/task_runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <thread>

namespace ambrin::shell {
namespace {

TEST(TaskRuntime, LongTasksNeverWaitForEachOther) {
  TaskRuntime runtime;
  constexpr int kTasks = 24;
  // Each task blocks until all have started: only one worker per task lets this end.
  std::latch all_started(kTasks);
  std::latch all_done(kTasks);
  for (int i = 0; i < kTasks; ++i) {
    runtime.spawn([&] {
      all_started.arrive_and_wait();
      all_done.count_down();
    });
  }
  all_done.wait();
  EXPECT_EQ(runtime.worker_count(), static_cast<size_t>(kTasks));
}

TEST(TaskRuntime, IdleWorkersTakeLaterTasks) {
  TaskRuntime runtime;
  std::mutex mutex;
  std::condition_variable cv;
  int done = 0;
  auto wait_for = [&](int n) {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return done == n; });
  };
  auto task = [&] {
    std::lock_guard lock(mutex);
    ++done;
    cv.notify_all();
  };
  for (int round = 1; round <= 20; ++round) {
    runtime.spawn(task);
    // This only shows that the task's body has run. The loop after it waits until the worker is
    // idle again; without it the next spawn could find no idle worker and start a second.
    wait_for(round);
    while (runtime.idle_count() < runtime.worker_count()) std::this_thread::yield();
  }
  EXPECT_EQ(runtime.worker_count(), 1u);
}

TEST(TaskRuntime, IdleWorkersEndAfterTheirIdleTime) {
  TaskRuntime runtime(std::chrono::milliseconds(20));
  constexpr int kTasks = 50;
  std::latch all_started(kTasks);
  // Every task waits for the others, which forces 50 workers to exist before any can go idle.
  for (int i = 0; i < kTasks; ++i) runtime.spawn([&] { all_started.arrive_and_wait(); });
  all_started.wait();
  // Polls for up to 1000 times 10 ms, about ten seconds, and stops early once the workers are
  // gone.
  for (int i = 0; i < 1000 && runtime.worker_count() > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(runtime.worker_count(), 0u);

  // The runtime still takes tasks afterwards.
  std::latch done(1);
  runtime.spawn([&] { done.count_down(); });
  done.wait();
}

}  // namespace
}  // namespace ambrin::shell
