#pragma once
// clsSelfTimer: a timer object that needs no window. While enabled it raises
// Timer every Interval milliseconds with the seconds since its reference
// point (the first tick after creation or Reset). It runs on the one-shot
// timers of the creating thread's apartment, so it ticks only while that
// thread runs its apartment loop; on a thread without an apartment it
// cannot start and turns Enabled off.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/apartment/timer_list.h"
#include "platform/com/variant.h"

namespace korm {

class clsSelfTimer {
 public:
  using TimerEvent = std::function<void(com::Currency Seconds)>;

  clsSelfTimer() = default;
  ~clsSelfTimer();
  clsSelfTimer(const clsSelfTimer&) = delete;
  clsSelfTimer& operator=(const clsSelfTimer&) = delete;

  bool Enabled() const { return enabled_; }
  void Enabled(bool value);
  int32_t Interval() const { return interval_; }
  void Interval(int32_t value);
  void Reset() { reference_ = 0; }

  // The handler of the Timer event (the host's sink).
  void OnTimer(TimerEvent handler) { onTimer_ = std::move(handler); }

  bool Running() const { return timerId_ != 0; }

 private:
  void Start();
  void Stop();
  void Arm();
  void Tick();

  bool enabled_ = false;
  int32_t interval_ = 0;
  int64_t reference_ = 0;  // seconds scaled by 10000; 0: not taken yet
  apt::TimerId timerId_ = 0;
  TimerEvent onTimer_;
  // Held weakly by the pending timer, so a tick never reaches a gone object.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace korm
