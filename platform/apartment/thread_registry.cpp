#include "platform/apartment/thread_registry.h"

#include <algorithm>
#include <future>

#include "platform/apartment/apartment.h"
#include "platform/apartment/errors.h"
#include "platform/apartment/thread_start.h"

namespace apt {

ThreadRegistry& ThreadRegistry::Instance() {
  static ThreadRegistry registry;
  return registry;
}

void ThreadRegistry::Spawn(const std::shared_ptr<Apartment>& apartment) {
  std::promise<void> bound;
  std::future<void> ready = bound.get_future();
  {
    std::unique_lock lock(shared_->mutex);
    JoinFinished(lock);
    // Room taken before the thread starts: a started thread always gets its
    // entry, and tells of its end without memory, which may have run out
    // by then.
    entries_.reserve(entries_.size() + 1);
    shared_->finished.reserve(entries_.size() + 1);
    const uint64_t serial = ++lastSerial_;
    // Started under the lock: the thread reports its end under it too, so
    // its entry is always there by then. One that cannot start is the
    // caller's error.
    std::thread thread = StartThread([a = apartment, serial, shared = shared_, bound = std::move(bound)]() mutable {
      a->Bind();
      bound.set_value();
      try {
        a->Run();
      } catch (...) {
        ReportUnhandled(ToComError(std::current_exception()));
      }
      a->Shutdown();
      a->Unbind();
      a.reset();
      std::lock_guard endLock(shared->mutex);
      shared->finished.push_back(serial);
      shared->ended.notify_all();
    });
    entries_.push_back({serial, std::move(thread), apartment});
  }
  ready.wait();
}

void ThreadRegistry::JoinFinished(std::unique_lock<std::mutex>& lock) {
  if (shared_->finished.empty()) return;
  std::vector<std::thread> done;
  for (const uint64_t serial : shared_->finished) {
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [serial](const Entry& e) { return e.serial == serial; });
    if (it == entries_.end()) continue;
    done.push_back(std::move(it->thread));
    entries_.erase(it);
  }
  shared_->finished.clear();
  lock.unlock();
  for (std::thread& t : done) t.join();
  lock.lock();
}

bool ThreadRegistry::JoinAll(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(shared_->mutex);
  for (;;) {
    JoinFinished(lock);
    if (entries_.empty()) return true;
    if (!shared_->ended.wait_until(lock, deadline, [this] { return !shared_->finished.empty(); })) return false;
  }
}

ThreadRegistry::~ThreadRegistry() {
  std::vector<std::shared_ptr<Apartment>> running;
  {
    std::lock_guard lock(shared_->mutex);
    for (const Entry& e : entries_) {
      if (auto a = e.apartment.lock()) running.push_back(std::move(a));
    }
  }
  for (const auto& a : running) a->Close();
  running.clear();
  JoinAll(std::chrono::seconds(2));
  std::lock_guard lock(shared_->mutex);
  for (Entry& e : entries_) e.thread.detach();
}

}  // namespace apt
