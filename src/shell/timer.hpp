#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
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
// Work still pending when it is destroyed is dropped.
class ThreadTimer final : public Timer {
 public:
  ThreadTimer();
  ~ThreadTimer() override;
  ThreadTimer(const ThreadTimer&) = delete;
  ThreadTimer& operator=(const ThreadTimer&) = delete;

  void call_after(std::chrono::milliseconds delay, std::function<void()> work) override;

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> due_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace ambrin::shell
