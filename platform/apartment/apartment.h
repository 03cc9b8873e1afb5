#pragma once
// An apartment: one thread with a queue. Objects that live in it are entered
// only on its thread; other threads reach them by posting work or by
// synchronous calls. While a call waits, its caller's apartment keeps serving
// the calls that arrive for it, so a call may come back into the apartment
// that made it. One-shot timers fire only from the top-level loop, never
// inside such a nested wait.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <unordered_map>

#include "platform/apartment/call_state.h"
#include "platform/apartment/task.h"
#include "platform/apartment/task_queue.h"
#include "platform/apartment/timer_list.h"
#include "platform/com/object.h"

namespace apt {

class Apartment : public std::enable_shared_from_this<Apartment> {
  struct PassKey {};

 public:
  // Made by ApartmentThread and ScopedApartment only.
  explicit Apartment(PassKey) {}
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;

  // The calling thread's apartment; nullptr on a thread that has none.
  static Apartment* Current();

  bool IsCurrent() const { return Current() == this; }
  // The system's ID of the apartment's thread.
  int32_t ThreadId() const { return threadId_.load(std::memory_order_acquire); }
  // False once the apartment was closed or has ended: it takes no more work.
  bool IsOpen() const { return !closed_.load(std::memory_order_acquire); }

  // Queues work for the apartment's thread; false (and the task is dropped
  // here) when the apartment takes no more work. From any thread; takes no
  // memory.
  bool Post(std::unique_ptr<Task> task) noexcept;
  bool Post(std::function<void()> task);

  // Runs f on the apartment's thread and returns its result. On the
  // apartment's own thread f runs at once. Any failure arrives as a
  // ComError: f's own, or kErrDisconnected when the apartment ended before
  // f could run.
  template <class F>
  std::invoke_result_t<F&> Call(F&& f);

  // The top-level loop: runs queued work and due timers until Quit or Close.
  // On the apartment's own thread, and not from inside itself.
  void Run();
  // One turn of the top-level loop without waiting: the work queued now,
  // then the timers due now.
  void RunOnce();
  // Makes the top-level loop return after its current turn. From any thread.
  void Quit();
  // Takes no more work from now on (posts and calls fail at once) and ends
  // the top-level loop. Never waits. From any thread.
  void Close();

  // The apartment's timers; on its own thread only.
  TimerList& Timers() { return timers_; }

 private:
  friend class ApartmentThread;
  friend class ScopedApartment;
  friend class ThreadRegistry;
  friend class Proxy;
  friend class detail::CallStateBase;
  static std::shared_ptr<Apartment> Make() { return std::make_shared<Apartment>(PassKey{}); }

  // An object held for proxies, and the task that lets go of it on the
  // apartment's thread once posted. Made together, so the release needs no
  // memory when the last proxy goes.
  struct Holding {
    uint64_t id = 0;  // 0 when the apartment is closed: nothing is held
    std::unique_ptr<Task> release;
  };
  // Export and Exported on the own thread only; Exported raises
  // kErrDisconnected when the object is no longer held.
  Holding Export(com::ObjectRef object);
  com::Object& Exported(uint64_t id) const;

  // Wakes a wait of the apartment's thread to look at its state again.
  void Wake();
  // Serves the queue on the own thread until done becomes true (the nested
  // wait of an outgoing call); timers do not fire here.
  void ServeUntil(const std::atomic<bool>& done);

  // Makes this the calling thread's apartment.
  void Bind();
  // On the own thread at the end: refuses work, drops queued calls (their
  // callers get kErrDisconnected), timers and held objects.
  void Shutdown();
  void Unbind();

  class LoopScope;
  void RunQueued();
  void FireDueTimers();
  void WaitForWork(std::unique_lock<std::mutex>& lock);
  static void RunTask(std::unique_ptr<Task> task) noexcept;

  std::atomic<int32_t> threadId_{0};
  std::atomic<bool> closed_{false};

  std::mutex mutex_;
  std::condition_variable changed_;
  TaskQueue queue_;    // guarded by mutex_
  bool quit_ = false;  // guarded by mutex_

  // Touched on the own thread only.
  bool inLoop_ = false;
  TimerList timers_;
  std::unordered_map<uint64_t, com::ObjectRef> exports_;
  uint64_t lastExport_ = 0;
};

template <class F>
std::invoke_result_t<F&> Apartment::Call(F&& f) {
  using R = std::invoke_result_t<F&>;
  static_assert(!std::is_reference_v<R>, "a call across apartments returns a value");
  using Callable = std::remove_reference_t<F>;
  if (IsCurrent()) return detail::CallHere(f);
  Apartment* caller = Current();
  auto state = std::make_shared<detail::CallState<R>>(caller ? caller->shared_from_this() : nullptr);
  Post(std::make_unique<detail::CallTask<R, Callable>>(f, state));
  state->Wait();
  return state->Take();
}

}  // namespace apt
