#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace ambrin::shell {

// Runs detached tasks off the main thread. Bodies are plain blocking
// functions that may run for the program's whole life (the monitor, a
// gateway waiting for its child), so a task never waits for a free worker:
// an idle worker takes it, else a new worker is started. An idle worker waits
// `idle_time` for the next task and then ends, so a burst's threads come back.
class TaskRuntime {
 public:
  explicit TaskRuntime(std::chrono::milliseconds idle_time = std::chrono::seconds(5))
      : idle_time_(idle_time) {}
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;
  // Waits for running tasks to finish; the program itself never destroys its runtime.
  ~TaskRuntime();

  void spawn(std::function<void()> task);

  std::size_t worker_count() const;
  std::size_t idle_count() const;

 private:
  void work();

  const std::chrono::milliseconds idle_time_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable finished_;
  std::deque<std::function<void()>> queue_;
  std::size_t workers_ = 0;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace ambrin::shell
