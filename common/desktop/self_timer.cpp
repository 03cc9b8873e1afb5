#include "common/desktop/self_timer.h"

#include <chrono>

#include "platform/apartment/timers.h"
#include "platform/clock/clock.h"

namespace korm {

clsSelfTimer::~clsSelfTimer() { Stop(); }

void clsSelfTimer::Enabled(bool value) {
  enabled_ = value;
  Stop();
  Start();
}

void clsSelfTimer::Interval(int32_t value) {
  if (value < 0) return;
  Stop();
  interval_ = value;
  Start();
}

void clsSelfTimer::Start() {
  if (Running() || !enabled_ || interval_ == 0) return;
  Arm();
  // Off an apartment nothing would ever tick: the timer says so.
  if (!Running()) enabled_ = false;
}

void clsSelfTimer::Stop() {
  if (!Running()) return;
  apt::ClearTimer(timerId_);
  timerId_ = 0;
}

// The apartment's timers fire once; the next one is armed before the event
// is raised, so ticks keep their pace and a handler that ends this object
// leaves nothing to touch it afterwards.
void clsSelfTimer::Arm() {
  timerId_ = apt::AddTimer(alive_, std::chrono::milliseconds(interval_), [this] { Tick(); });
}

void clsSelfTimer::Tick() {
  timerId_ = 0;
  Arm();
  const uint32_t ticks = clk::CurrentClock().TickCount();
  const int64_t now = static_cast<int64_t>(ticks) * 10;  // milliseconds to 1/10000 s
  int64_t elapsed = 0;
  if (reference_ > 0) {
    elapsed = now - reference_;
  } else {
    reference_ = now;
  }
  if (onTimer_) {
    const TimerEvent handler = onTimer_;
    handler(com::Currency{elapsed});
  }
}

}  // namespace korm
