#pragma once
// The one clock of the system: wall time, monotonic time, tick count and
// sleeping all go through it, so tests can move time on without waiting.
// Every wait, deadline and bound is timed by Monotonic (or TickCount), which
// never steps; the wall clock (Now) may be stepped (NTP, by hand) and is
// only stored or shown.

#include <chrono>
#include <cstdint>
#include <optional>

namespace clk {

class Clock {
 public:
  virtual ~Clock() = default;
  // The current wall-clock time, for what is stored or shown.
  virtual std::chrono::system_clock::time_point Now() const = 0;
  // Time that only moves forward, at the pace of real time, whatever is
  // done to the wall clock: for waits, deadlines and bounds.
  virtual std::chrono::steady_clock::time_point Monotonic() const = 0;
  // Milliseconds since an arbitrary start, wrapping at 2^32 like the
  // platform's tick count; monotonic too.
  virtual uint32_t TickCount() const = 0;
  virtual void Sleep(std::chrono::milliseconds duration) = 0;
  // How long a wait of this clock's duration lasts in real time, for a
  // clock that moves by itself; nothing for one that moves only when it is
  // moved, which a waiter must look at again from time to time.
  virtual std::optional<std::chrono::nanoseconds> RealWait(std::chrono::milliseconds /*duration*/) const {
    return std::nullopt;
  }
};

// The real clock.
Clock& SystemClock();

// The clock in force for the whole process; the real one unless a test set another.
Clock& CurrentClock();
// Sets the process clock; nullptr restores the real one. The caller keeps the
// clock alive while it is in force.
void SetCurrentClock(Clock* clock);

}  // namespace clk
