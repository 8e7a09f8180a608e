/*
 * Checks the real random numbers, clock and sleep that system_timing supplies.
 */
#include "platform/background.hpp"

#include <gtest/gtest.h>

#include <set>

namespace ambrin {
namespace {

TEST(SystemTiming, DrawsEveryWholeNumberOfTheRangeAndNothingOutside) {
  auto timing = system_timing();
  std::set<long long> seen;
  // Both ends belong to the range, so it holds 60 numbers. At some 33 draws for each, missing one
  // is practically impossible.
  for (int i = 0; i < 2000; ++i) {
    long long drawn = timing.uniform(300, 359);
    ASSERT_GE(drawn, 300);
    ASSERT_LE(drawn, 359);
    seen.insert(drawn);
  }
  EXPECT_EQ(seen.size(), 60u);
}

TEST(SystemTiming, ReadsTheSystemClockAndNeverEndsALoop) {
  auto timing = system_timing();
  auto before = std::chrono::system_clock::now();
  auto now = timing.now();
  // Two readings of the same clock enclose the tested one.
  EXPECT_GE(now, before);
  EXPECT_LE(now, std::chrono::system_clock::now());
  EXPECT_TRUE(timing.sleep(std::chrono::seconds(0)));
}

}  // namespace
}  // namespace ambrin
