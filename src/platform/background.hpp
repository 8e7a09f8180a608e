#pragma once

#include <chrono>
#include <functional>

namespace ambrin {

// What a background loop takes from the outside world: the time, a pause and a
// random choice. Loops receive it as a parameter so tests drive them without sleeping.
struct LoopTiming {
  std::function<std::chrono::system_clock::time_point()> now;
  // Pauses for the given time; answers false when the loop should end instead.
  // The program's loops run until it exits, so the system's pause always answers true.
  std::function<bool(std::chrono::seconds)> sleep;
  // A whole number chosen uniformly from [low, high].
  std::function<long long(long long low, long long high)> uniform;
};

// The system clock, a real pause and a seeded pseudo-random generator.
LoopTiming system_timing();

// Starts a task that nobody waits for (the task runtime's spawn).
using Spawn = std::function<void(std::function<void()>)>;

}  // namespace ambrin
