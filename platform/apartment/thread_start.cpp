#include "platform/apartment/thread_start.h"

#include <atomic>
#include <mutex>
#include <string>

namespace apt {
namespace {

std::atomic<bool> g_refusing{false};
std::mutex g_refusalMutex;
std::function<int()>& Refusal() {
  static std::function<int()> refusal;
  return refusal;
}

}  // namespace

void RaiseNoThread(int reason) {
  throw com::ComError(kErrNoThread, "Thread", "could not start a thread: " + std::generic_category().message(reason));
}

int RefusedThreadStart() {
  if (!g_refusing.load()) return 0;
  const std::lock_guard lock(g_refusalMutex);
  return Refusal() ? Refusal()() : 0;
}

void SetThreadStartRefusal(std::function<int()> refusal) {
  const std::lock_guard lock(g_refusalMutex);
  g_refusing = static_cast<bool>(refusal);
  Refusal() = std::move(refusal);
}

}  // namespace apt
