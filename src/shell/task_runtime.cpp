/*
 * Tasks pass through one queue guarded by mutex_. spawn wakes an idle worker or starts a detached
 * one, and the destructor waits until workers_ is back to zero.
 */
#include "shell/task_runtime.hpp"

#include <thread>

namespace ambrin::shell {

TaskRuntime::~TaskRuntime() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  ready_.notify_all();
  finished_.wait(lock, [this] { return workers_ == 0; });
}

void TaskRuntime::spawn(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(task));
  // A notified worker still counts as idle until it wakes, so idle_ is measured against the whole
  // queue: with one idle worker, a second quick spawn sees 1 < 2 and starts a thread.
  if (idle_ >= queue_.size()) {
    ready_.notify_one();
    return;
  }
  ++workers_;
  std::thread([this] { work(); }).detach();
}

std::size_t TaskRuntime::worker_count() const {
  std::lock_guard lock(mutex_);
  return workers_;
}

std::size_t TaskRuntime::idle_count() const {
  std::lock_guard lock(mutex_);
  return idle_;
}

void TaskRuntime::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    ready_.wait_for(lock, idle_time_, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    // Stopping does not drop queued tasks, since a worker leaves only when the queue is empty.
    if (queue_.empty()) break;
    auto task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    task();
    task = nullptr;
    lock.lock();
  }
  --workers_;
  finished_.notify_all();
}

}  // namespace ambrin::shell
