/*
 * Lets several waits draw on one time budget: once sharing is on, the first HeldWaitLeft call
 * fixes a deadline and later calls get what remains, until StopSharingHeldWait clears both.
 */
#include "engine/runtime/held_wait_shared.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "engine/runtime/held_rows.h"
#include "platform/clock/clock.h"

namespace brivo {
namespace {

std::mutex g_mutex;
bool g_shared = false;
// Set by the first wait once shared.
std::optional<std::chrono::steady_clock::time_point> g_deadline;

}  // namespace

void ShareHeldWait() {
  const std::lock_guard lock(g_mutex);
  g_shared = true;
}

std::chrono::milliseconds HeldWaitLeft(std::chrono::milliseconds limit) {
  const std::lock_guard lock(g_mutex);
  if (!g_shared) return limit;
  const auto now = clk::CurrentClock().Monotonic();
  if (!g_deadline) g_deadline = now + kHeldRowsWait;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*g_deadline - now);
  // With limit 1000 ms, a call 300 ms after the first gets 700 ms; past the deadline it gets 0.
  return std::clamp(left, std::chrono::milliseconds(0), limit);
}

void StopSharingHeldWait() {
  const std::lock_guard lock(g_mutex);
  g_shared = false;
  g_deadline.reset();
}

}  // namespace brivo
