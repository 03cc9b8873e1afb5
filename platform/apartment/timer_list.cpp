#include "platform/apartment/timer_list.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace apt {
namespace {

// Delays are kept below 2^31 ms so that the wrapping difference of two tick
// counts always tells which one is later.
constexpr int64_t kMaxDelay = std::numeric_limits<int32_t>::max();

uint32_t Elapsed(uint32_t armedAt, uint32_t now) { return now - armedAt; }

}  // namespace

TimerId TimerList::NextId() {
  do {
    lastId_ = lastId_ == std::numeric_limits<TimerId>::max() ? 1 : lastId_ + 1;
  } while (timers_.contains(lastId_));
  return lastId_;
}

TimerId TimerList::Add(std::weak_ptr<void> owner, std::chrono::milliseconds delay, std::function<void()> callback,
                       uint32_t now) {
  if (owner.expired() || !callback) return 0;
  const TimerId id = NextId();
  const int64_t ms = std::clamp<int64_t>(delay.count(), 0, kMaxDelay);
  timers_.emplace(id, Timer{std::move(owner), std::move(callback), now, static_cast<uint32_t>(ms), ++sequence_});
  return id;
}

bool TimerList::Remove(TimerId id) { return timers_.erase(id) > 0; }

void TimerList::Clear() {
  // Callbacks may hold things whose release arms or clears timers: empty the
  // list before they go.
  std::map<TimerId, Timer> gone;
  gone.swap(timers_);
}

std::optional<TimerId> TimerList::NextDue(uint32_t now, uint64_t armedBy) const {
  std::optional<TimerId> next;
  uint32_t nextOverdue = 0;
  uint64_t nextSequence = 0;
  for (const auto& [id, timer] : timers_) {
    const uint32_t elapsed = Elapsed(timer.armedAt, now);
    if (timer.sequence > armedBy || elapsed < timer.delay) continue;
    const uint32_t overdue = elapsed - timer.delay;
    if (!next || overdue > nextOverdue || (overdue == nextOverdue && timer.sequence < nextSequence)) {
      next = id;
      nextOverdue = overdue;
      nextSequence = timer.sequence;
    }
  }
  return next;
}

TimerList::Firing TimerList::Take(TimerId id) {
  auto node = timers_.extract(id);
  if (node.empty()) return {};
  Timer& timer = node.mapped();
  std::shared_ptr<void> owner = timer.owner.lock();
  if (!owner) return {};
  return Firing{std::move(owner), std::move(timer.callback)};
}

std::optional<std::chrono::milliseconds> TimerList::TimeToNext(uint32_t now) const {
  std::optional<std::chrono::milliseconds> next;
  for (const auto& [id, timer] : timers_) {
    const uint32_t elapsed = Elapsed(timer.armedAt, now);
    const std::chrono::milliseconds left(elapsed >= timer.delay ? 0 : timer.delay - elapsed);
    if (!next || left < *next) next = left;
  }
  return next;
}

}  // namespace apt
