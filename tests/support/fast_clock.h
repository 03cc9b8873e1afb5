#pragma once
// A clock that runs a given number of times faster than wall time, sleeps
// and timer waits shortened to match: the engine's one-second start timers
// and pauses pass in milliseconds while its threads still run freely.
// StepWall steps its wall clock alone, as an NTP step does.

#include <atomic>
#include <chrono>
#include <cstdint>

#include "common/clock.h"

namespace testsupport {

class FastClock : public korm::Clock {
 public:
  explicit FastClock(int64_t speed = 1000) : speed_(speed) {}
  std::chrono::system_clock::time_point Now() const override;
  std::chrono::steady_clock::time_point Monotonic() const override;
  uint32_t TickCount() const override;
  void Sleep(std::chrono::milliseconds duration) override;
  std::optional<std::chrono::nanoseconds> RealWait(std::chrono::milliseconds duration) const override;
  // Steps the wall clock by step of this clock's time (back when negative).
  void StepWall(std::chrono::milliseconds step) { wallStep_ += step.count(); }

 private:
  std::chrono::steady_clock::duration Elapsed() const;
  int64_t speed_;
  std::atomic<int64_t> wallStep_{0};  // ms
  std::chrono::system_clock::time_point startWall_ = std::chrono::system_clock::now();
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace testsupport
