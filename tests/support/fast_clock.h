#pragma once
// A clock that runs a given number of times faster than wall time, sleeps
// shortened to match: the engine's one-second start timers and pauses pass
// in milliseconds while its threads still run freely. Apartments poll a
// clock other than the real one every millisecond.

#include <chrono>
#include <cstdint>

#include "common/clock.h"

namespace testsupport {

class FastClock : public korm::Clock {
 public:
  explicit FastClock(int64_t speed = 1000) : speed_(speed) {}
  std::chrono::system_clock::time_point Now() const override;
  uint32_t TickCount() const override;
  void Sleep(std::chrono::milliseconds duration) override;

 private:
  std::chrono::steady_clock::duration Elapsed() const;
  int64_t speed_;
  std::chrono::system_clock::time_point startWall_ = std::chrono::system_clock::now();
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace testsupport
