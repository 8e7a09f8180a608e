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

}  // namespace
}  // namespace ambrin::shell
