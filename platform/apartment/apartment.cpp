#include "platform/apartment/apartment.h"

#include <algorithm>
#include <utility>

#include "platform/apartment/errors.h"
#include "platform/apartment/thread_id.h"
#include "platform/clock/clock.h"

namespace apt {
namespace {

thread_local Apartment* t_current = nullptr;

// Longest real wait while a timer is pending on a clock that moves by
// itself: a clock swapped meanwhile is noticed this late at most.
constexpr std::chrono::milliseconds kLongestTimerWait{100};
// A clock that moves only when a test moves it tells the loop nothing; it
// is looked at again this often while a timer is pending.
constexpr std::chrono::milliseconds kMovedClockPoll{1};

class FunctionTask final : public Task {
 public:
  explicit FunctionTask(std::function<void()> f) : f_(std::move(f)) {}
  void Run() override { f_(); }

 private:
  std::function<void()> f_;
};

class ReleaseTask final : public Task {
 public:
  ReleaseTask(std::unordered_map<uint64_t, com::ObjectRef>& exports, uint64_t id) : exports_(exports), id_(id) {}
  // Out of the table first: the object's destructor may export or release
  // others.
  void Run() override { auto node = exports_.extract(id_); }

 private:
  std::unordered_map<uint64_t, com::ObjectRef>& exports_;
  uint64_t id_;
};

}  // namespace

// Marks the top-level loop as running for its scope; the loop may not be
// entered again from inside itself.
class Apartment::LoopScope {
 public:
  explicit LoopScope(Apartment& a) : a_(a) {
    if (!a.IsCurrent()) com::Raise(com::kErrInvalidArgument, "Apartment", "The loop runs on the apartment's thread.");
    if (a.inLoop_) com::Raise(com::kErrInvalidArgument, "Apartment", "The loop is already running.");
    a.inLoop_ = true;
  }
  ~LoopScope() { a_.inLoop_ = false; }
  LoopScope(const LoopScope&) = delete;
  LoopScope& operator=(const LoopScope&) = delete;

 private:
  Apartment& a_;
};

Apartment* Apartment::Current() { return t_current; }

void Apartment::Bind() {
  t_current = this;
  threadId_.store(CurrentThreadId(), std::memory_order_release);
}

void Apartment::Unbind() {
  if (t_current == this) t_current = nullptr;
}

bool Apartment::Post(std::unique_ptr<Task> task) noexcept {
  {
    std::lock_guard lock(mutex_);
    if (!closed_.load(std::memory_order_relaxed)) {
      queue_.PushBack(std::move(task));
      changed_.notify_all();
      return true;
    }
  }
  // Refused: the task goes here, outside the lock (a call's task tells its caller).
  task.reset();
  return false;
}

bool Apartment::Post(std::function<void()> task) { return Post(std::make_unique<FunctionTask>(std::move(task))); }

void Apartment::Wake() {
  { std::lock_guard lock(mutex_); }
  changed_.notify_all();
}

void Apartment::Quit() {
  std::lock_guard lock(mutex_);
  quit_ = true;
  changed_.notify_all();
}

void Apartment::Close() {
  std::lock_guard lock(mutex_);
  closed_.store(true, std::memory_order_release);
  changed_.notify_all();
}

void Apartment::RunTask(std::unique_ptr<Task> task) noexcept {
  try {
    task->Run();
  } catch (...) {
    ReportUnhandled(ToComError(std::current_exception()));
  }
}

void Apartment::ServeUntil(const std::atomic<bool>& done) {
  std::unique_lock lock(mutex_);
  while (!done.load(std::memory_order_acquire)) {
    if (!closed_.load(std::memory_order_relaxed) && !queue_.Empty()) {
      std::unique_ptr<Task> task = queue_.PopFront();
      lock.unlock();
      RunTask(std::move(task));
      lock.lock();
      continue;
    }
    changed_.wait(lock);
  }
}

void Apartment::RunQueued() {
  // Only the work queued now: a steady stream of calls must not keep the
  // timers from their turn.
  std::size_t count = 0;
  {
    std::lock_guard lock(mutex_);
    count = queue_.Size();
  }
  for (; count > 0; --count) {
    std::unique_ptr<Task> task;
    {
      std::lock_guard lock(mutex_);
      if (closed_.load(std::memory_order_relaxed) || queue_.Empty()) return;
      task = queue_.PopFront();
    }
    RunTask(std::move(task));
  }
}

void Apartment::FireDueTimers() {
  if (timers_.Count() == 0) return;
  const uint32_t now = clk::CurrentClock().TickCount();
  // Timers a callback arms wait for the next turn.
  const uint64_t armedBy = timers_.LastArmed();
  while (const std::optional<TimerId> id = timers_.NextDue(now, armedBy)) {
    if (!IsOpen()) return;
    // Taken out before the call: every timer fires once, and the callback
    // may arm new ones or clear others.
    TimerList::Firing firing = timers_.Take(*id);
    if (!firing.callback) continue;
    try {
      firing.callback();
    } catch (...) {
      ReportUnhandled(ToComError(std::current_exception()));
    }
  }
}

void Apartment::WaitForWork(std::unique_lock<std::mutex>& lock) {
  auto ready = [this] { return closed_.load(std::memory_order_relaxed) || quit_ || !queue_.Empty(); };
  const std::optional<std::chrono::milliseconds> next = timers_.TimeToNext(clk::CurrentClock().TickCount());
  if (!next) {
    changed_.wait(lock, ready);
  } else if (next->count() > 0) {
    const std::optional<std::chrono::nanoseconds> real = clk::CurrentClock().RealWait(*next);
    const std::chrono::nanoseconds wait = real ? std::min<std::chrono::nanoseconds>(*real, kLongestTimerWait)
                                               : std::chrono::nanoseconds(kMovedClockPoll);
    changed_.wait_for(lock, wait, ready);
  }
}

void Apartment::Run() {
  LoopScope scope(*this);
  for (;;) {
    RunQueued();
    if (IsOpen()) FireDueTimers();
    std::unique_lock lock(mutex_);
    if (closed_.load(std::memory_order_relaxed)) return;
    if (quit_) {
      quit_ = false;
      // What was posted before the quit, after the last look at the queue, still runs.
      const bool queued = !queue_.Empty();
      lock.unlock();
      if (queued) RunQueued();
      return;
    }
    if (queue_.Empty()) WaitForWork(lock);
  }
}

void Apartment::RunOnce() {
  LoopScope scope(*this);
  RunQueued();
  if (IsOpen()) FireDueTimers();
}

Apartment::Holding Apartment::Export(com::ObjectRef object) {
  if (!IsOpen() || !object) return {};
  Holding held{lastExport_ + 1, std::make_unique<ReleaseTask>(exports_, lastExport_ + 1)};
  exports_.emplace(held.id, std::move(object));
  ++lastExport_;
  return held;
}

com::Object& Apartment::Exported(uint64_t id) const {
  const auto it = exports_.find(id);
  if (it == exports_.end()) throw DisconnectedError();
  return *it->second;
}

void Apartment::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    closed_.store(true, std::memory_order_release);
  }
  // One by one, outside the lock, and with no memory taken: waiting callers
  // learn that their calls will not run, even when memory ran out.
  for (;;) {
    std::unique_ptr<Task> dropped;
    {
      std::lock_guard lock(mutex_);
      if (queue_.Empty()) break;
      dropped = queue_.PopFront();
    }
  }
  timers_.Clear();
  // Held objects go on this thread; their destructors may release more.
  while (!exports_.empty()) {
    std::unordered_map<uint64_t, com::ObjectRef> gone;
    gone.swap(exports_);
    gone.clear();
  }
}

}  // namespace apt
