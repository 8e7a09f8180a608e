#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace ambrin::shell {

// Runs work once after a delay. Facilities take one so tests can drive time themselves.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual void call_after(std::chrono::milliseconds delay, std::function<void()> work) = 0;
};

// A Timer with one thread of its own that runs the due work in deadline order.
// Work still pending when it is destroyed is dropped. Work may drop the last reference
// to the timer itself (a store's autosave can hold the last reference to its store, and
// the store the timer's): the thread then lets go of it instead of joining itself, and
// ends once that work returns.
class ThreadTimer final : public Timer {
 public:
  ThreadTimer();
  ~ThreadTimer() override;
  ThreadTimer(const ThreadTimer&) = delete;
  ThreadTimer& operator=(const ThreadTimer&) = delete;

  void call_after(std::chrono::milliseconds delay, std::function<void()> work) override;

 private:
  // Shared with the thread, so that it outlives a timer destroyed by its own work.
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> due;
    bool stopping = false;
  };
  static void run(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace ambrin::shell
