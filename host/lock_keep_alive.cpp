#include "host/lock_keep_alive.h"

#include "platform/clock/clock.h"

namespace brivo::host {

LockKeepAlive::LockKeepAlive(CaseWriteLock& lock, std::chrono::milliseconds every)
    : thread_([this, &lock, every] {
        std::unique_lock guard(mutex_);
        // Real time: the server's idle clock is real too (a test's clock may
        // make it pass faster).
        const auto wait = clk::CurrentClock().RealWait(every).value_or(std::chrono::nanoseconds(every));
        while (!changed_.wait_for(guard, wait, [&] { return ending_; })) {
          guard.unlock();
          const bool held = lock.MayWrite();
          guard.lock();
          if (!held) return;
        }
      }) {}

LockKeepAlive::~LockKeepAlive() {
  {
    const std::lock_guard guard(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

}  // namespace brivo::host
