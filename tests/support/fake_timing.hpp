#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "platform/background.hpp"

namespace ambrin::testing {

// A LoopTiming that never sleeps: a fixed clock, scripted random choices, and
// pauses that are recorded and end the loop after `pauses_allowed` of them.
struct FakeTiming {
  std::chrono::system_clock::time_point now{};
  std::deque<long long> choices;                        // answered in order by `uniform`
  std::vector<std::pair<long long, long long>> ranges;  // every range asked for
  std::vector<std::chrono::seconds> pauses;
  int pauses_allowed = 0;
  std::function<void(int pause_index)> on_pause;  // runs at each allowed pause

  LoopTiming timing() {
    return LoopTiming{
        [this] { return now; },
        [this](std::chrono::seconds pause) {
          pauses.push_back(pause);
          if (static_cast<int>(pauses.size()) > pauses_allowed) return false;
          if (on_pause) on_pause(static_cast<int>(pauses.size()) - 1);
          return true;
        },
        [this](long long low, long long high) {
          ranges.emplace_back(low, high);
          long long choice = choices.empty() ? low : choices.front();
          if (!choices.empty()) choices.pop_front();
          return choice;
        },
    };
  }
};

}  // namespace ambrin::testing
