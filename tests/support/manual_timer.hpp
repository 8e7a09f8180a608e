/*
 * Queues delayed work against a clock that starts at zero and moves in advance(), so tests of
 * timing need no real waiting. call_after() files work under its due time, and advance() runs what
 * has come due on the calling thread, earliest first.
 */
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>

#include "shell/timer.hpp"

namespace ambrin::testing {

// A Timer whose time moves only when the test says so; due work runs inside advance().
class ManualTimer final : public shell::Timer {
 public:
  void call_after(std::chrono::milliseconds delay, std::function<void()> work) override {
    std::lock_guard lock(mutex_);
    due_.emplace(now_ + delay, std::move(work));
  }

  void advance(std::chrono::milliseconds step) {
    std::unique_lock lock(mutex_);
    auto until = now_ + step;
    while (!due_.empty() && due_.begin()->first <= until) {
      auto first = due_.begin();
      // The clock stands at the item's due time while it runs, so follow-up work counts from
      // there: in advance(100) from zero, an item due at 30 that asks for 50 more has it run at 80
      // in the same call.
      now_ = first->first;
      auto work = std::move(first->second);
      due_.erase(first);
      // The work may itself call call_after(), which takes this non-recursive mutex.
      lock.unlock();
      work();
      lock.lock();
    }
    now_ = until;
  }

 private:
  std::mutex mutex_;
  std::chrono::milliseconds now_{0};
  std::multimap<std::chrono::milliseconds, std::function<void()>> due_;
};

}  // namespace ambrin::testing
