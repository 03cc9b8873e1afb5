#pragma once
// The one-shot timers of one apartment, keyed by ID. Due times are tick
// counts of the system clock, compared so that the count may wrap.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace apt {

using TimerId = int32_t;

class TimerList {
 public:
  // A timer taken out to fire: the owner is held for the duration of the call.
  struct Firing {
    std::shared_ptr<void> owner;
    std::function<void()> callback;
  };

  // Arms a timer; 0 when the owner is already gone.
  TimerId Add(std::weak_ptr<void> owner, std::chrono::milliseconds delay, std::function<void()> callback,
              uint32_t now);
  // False when no timer of that ID is armed.
  bool Remove(TimerId id);
  void Clear();
  std::size_t Count() const { return timers_.size(); }

  // The last timer armed so far, as a mark for NextDue.
  uint64_t LastArmed() const { return sequence_; }
  // The timer to fire first at tick now among those armed up to the mark:
  // the earliest due, the first armed on a tie. Takes no memory, so timers
  // still fire when memory runs out.
  std::optional<TimerId> NextDue(uint32_t now, uint64_t armedBy) const;
  // Removes the timer; an empty Firing when it is not armed or its owner is gone.
  Firing Take(TimerId id);
  // Time until the next timer is due (zero when one is due); nothing when none is armed.
  std::optional<std::chrono::milliseconds> TimeToNext(uint32_t now) const;

 private:
  struct Timer {
    std::weak_ptr<void> owner;
    std::function<void()> callback;
    uint32_t armedAt = 0;
    uint32_t delay = 0;
    uint64_t sequence = 0;
  };
  TimerId NextId();

  std::map<TimerId, Timer> timers_;
  TimerId lastId_ = 0;
  uint64_t sequence_ = 0;
};

}  // namespace apt
