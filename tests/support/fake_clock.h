#pragma once
// A clock that stands still until a test moves it; Sleep moves it at once.
// Advance moves wall and monotonic time alike; Set and StepWall move the
// wall clock alone, as an NTP step or a hand does.

#include <mutex>

#include "common/clock.h"

namespace testsupport {

class FakeClock : public korm::Clock {
 public:
  explicit FakeClock(std::chrono::system_clock::time_point start = std::chrono::system_clock::now());
  std::chrono::system_clock::time_point Now() const override;
  std::chrono::steady_clock::time_point Monotonic() const override;
  uint32_t TickCount() const override;
  void Sleep(std::chrono::milliseconds duration) override;
  void Advance(std::chrono::milliseconds duration);
  void Set(std::chrono::system_clock::time_point now);
  // Steps the wall clock by step (back when negative).
  void StepWall(std::chrono::milliseconds step);

 private:
  mutable std::mutex mutex_;
  std::chrono::system_clock::time_point now_;
  uint64_t ticks_ = 0;
};

// Installs a clock for the life of a scope.
class ScopedClock {
 public:
  explicit ScopedClock(korm::Clock& clock) { korm::SetCurrentClock(&clock); }
  ~ScopedClock() { korm::SetCurrentClock(nullptr); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

// A local date and time as a time point (for tests that need a given day).
std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour = 0, int minute = 0,
                                                int second = 0);

}  // namespace testsupport
