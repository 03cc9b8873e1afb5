/*
 * Multiplies real steady time by speed_ and derives all readings from that one span, while waits
 * are divided by the same factor.
 */
#include "tests/support/fast_clock.h"

#include <thread>

namespace testsupport {

std::chrono::system_clock::time_point FastClock::Now() const {
  return startWall_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(Elapsed()) +
         std::chrono::milliseconds(wallStep_.load());
}

std::chrono::steady_clock::time_point FastClock::Monotonic() const { return start_ + Elapsed(); }

// Wraps after 2^32 ms of this clock's time, about 72 real minutes at speed 1000.
uint32_t FastClock::TickCount() const {
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Elapsed()).count());
}

void FastClock::Sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(*RealWait(duration)); }

std::optional<std::chrono::nanoseconds> FastClock::RealWait(std::chrono::milliseconds duration) const {
  // Nanoseconds first, so short waits survive the division: 1 ms at speed 1000 gives 1000 ns.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(duration) / speed_;
}

std::chrono::steady_clock::duration FastClock::Elapsed() const {
  return (std::chrono::steady_clock::now() - start_) * speed_;
}

}  // namespace testsupport
