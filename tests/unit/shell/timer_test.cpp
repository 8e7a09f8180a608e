#include "shell/timer.hpp"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <vector>

namespace ambrin::shell {
namespace {

using namespace std::chrono_literals;

TEST(ThreadTimer, RunsWorkInDeadlineOrderAfterItsDelay) {
  ThreadTimer timer;
  std::mutex mutex;
  std::vector<int> order;
  std::promise<void> done;
  auto start = std::chrono::steady_clock::now();
  timer.call_after(40ms, [&] {
    std::lock_guard lock(mutex);
    order.push_back(2);
    done.set_value();
  });
  timer.call_after(10ms, [&] {
    std::lock_guard lock(mutex);
    order.push_back(1);
  });
  ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 40ms);
  std::lock_guard lock(mutex);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(ThreadTimer, DropsPendingWorkWhenDestroyed) {
  bool ran = false;
  {
    ThreadTimer timer;
    timer.call_after(10s, [&] { ran = true; });
  }
  EXPECT_FALSE(ran);
}

// Tells when it is destroyed, after dropping what it holds. The promise is shared: the
// thread that sets it may still be inside `set_value` when the waiter wakes.
struct LastHolder {
  std::shared_ptr<ThreadTimer> timer;
  std::shared_ptr<std::promise<void>> gone;
  ~LastHolder() {
    timer.reset();
    gone->set_value();
  }
};

TEST(ThreadTimer, WorkMayDropTheLastReferenceToItsOwnTimer) {
  // In the work's body.
  {
    auto timer = std::make_shared<ThreadTimer>();
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    auto* raw = timer.get();
    raw->call_after(0ms, [held = std::move(timer), done]() mutable {
      held.reset();
      done->set_value();
    });
    ASSERT_EQ(finished.wait_for(5s), std::future_status::ready);
  }
  // With the work's captures, once it has run.
  {
    auto timer = std::make_shared<ThreadTimer>();
    auto gone = std::make_shared<std::promise<void>>();
    auto finished = gone->get_future();
    auto* raw = timer.get();
    auto holder = std::make_shared<LastHolder>(std::move(timer), gone);
    raw->call_after(0ms, [holder = std::move(holder)] {});
    ASSERT_EQ(finished.wait_for(5s), std::future_status::ready);
  }
}

}  // namespace
}  // namespace ambrin::shell
