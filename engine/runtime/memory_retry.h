#pragma once
// Reports a case's worker and controller wait for are sent again while they
// fail for want of memory: memory that ran out in a case's work is mostly
// back once the work has unwound, and a report given up would leave the
// run waiting for a case whose work is over. It is given up only when memory
// stays short for long.

#include <chrono>
#include <cstdint>
#include <exception>
#include <utility>

#include "common/clock.h"
#include "engine/runtime/case_cause.h"
#include "platform/apartment/errors.h"

namespace brivo::runtime {

inline constexpr std::chrono::milliseconds kMemoryRetryPause{100};
inline constexpr uint32_t kMemoryRetryPatienceMs = 60'000;

// Runs send until it goes through. Each failure goes to failed (its own
// failure ignored) and, when it was for want of memory, to beforeRetry;
// send is then run again after a pause on the engine's clock, until the
// patience is spent. Any other failure is not retried. Returns whether send
// went through. Takes no memory of its own.
template <class Send, class Failed, class BeforeRetry>
bool SendWhileMemoryReturns(Send&& send, Failed&& failed, BeforeRetry&& beforeRetry) noexcept {
  korm::Clock& clock = korm::CurrentClock();
  const uint32_t start = clock.TickCount();
  for (;;) {
    bool ranOut = false;
    try {
      send();
      return true;
    } catch (...) {
      const com::ComError e = apt::ToComError(std::current_exception());
      ranOut = IsOutOfMemory(e);
      try {
        failed(e);
      } catch (...) {  // no memory left to tell of it
      }
    }
    if (!ranOut || clock.TickCount() - start >= kMemoryRetryPatienceMs) return false;
    beforeRetry();
    clock.Sleep(kMemoryRetryPause);
  }
}

template <class Send, class Failed>
bool SendWhileMemoryReturns(Send&& send, Failed&& failed) noexcept {
  return SendWhileMemoryReturns(std::forward<Send>(send), std::forward<Failed>(failed), [] {});
}

}  // namespace brivo::runtime
