/*
 * Supplies background loops with the real clock, a blocking pause and random numbers.
 */
#include "platform/background.hpp"

#include <memory>
#include <mutex>
#include <random>
#include <thread>

namespace ambrin {

LoopTiming system_timing() {
  struct Generator {
    std::mutex mutex;
    std::mt19937_64 engine{std::random_device{}()};
  };
  // Copies of the returned LoopTiming share this one engine, which the mutex guards when several
  // threads draw. The shared pointer keeps it alive until the last copy goes.
  auto generator = std::make_shared<Generator>();
  return LoopTiming{
      [] { return std::chrono::system_clock::now(); },
      [](std::chrono::seconds pause) {
        std::this_thread::sleep_for(pause);
        return true;
      },
      [generator](long long low, long long high) {
        std::lock_guard lock(generator->mutex);
        return std::uniform_int_distribution<long long>(low, high)(generator->engine);
      },
  };
}

}  // namespace ambrin
