#include "platform/clock/clock.h"

#include <atomic>
#include <thread>

namespace clk {
namespace {

class RealClock final : public Clock {
 public:
  std::chrono::system_clock::time_point Now() const override { return std::chrono::system_clock::now(); }
  std::chrono::steady_clock::time_point Monotonic() const override { return std::chrono::steady_clock::now(); }
  uint32_t TickCount() const override {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Monotonic().time_since_epoch());
    return static_cast<uint32_t>(ms.count());
  }
  void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
  std::optional<std::chrono::nanoseconds> RealWait(std::chrono::milliseconds duration) const override {
    return duration;
  }
};

std::atomic<Clock*> g_current{nullptr};

}  // namespace

Clock& SystemClock() {
  static RealClock clock;
  return clock;
}

Clock& CurrentClock() {
  Clock* c = g_current.load(std::memory_order_acquire);
  return c ? *c : SystemClock();
}

void SetCurrentClock(Clock* clock) { g_current.store(clock, std::memory_order_release); }

}  // namespace clk
