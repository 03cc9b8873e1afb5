#include "platform/db/server_wait.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/clock/clock.h"

namespace db {
namespace {

std::mutex g_scopeMutex;
std::shared_ptr<const std::function<bool()>> g_stopped;

// A wait under way on this thread.
thread_local int t_waiting = 0;

// Waits that met their server away and have not ended, and the pauses taken.
std::atomic<int> g_waitsAway{0};
std::atomic<uint64_t> g_pauses{0};

std::shared_ptr<const std::function<bool()>> Scope() {
  const std::lock_guard lock(g_scopeMutex);
  return g_stopped;
}

}  // namespace

ServerWait::ServerWait() { ++t_waiting; }

ServerWait::~ServerWait() {
  --t_waiting;
  if (counted_) --g_waitsAway;
}

void ServerWait::Try(const std::function<void()>& attempt) {
  clk::Clock& clock = clk::CurrentClock();
  const auto start = clock.Now();
  struct Count {
    clk::Clock& clock;
    std::chrono::system_clock::time_point start;
    std::chrono::milliseconds& spent;
    ~Count() {
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now() - start);
      if (took.count() > 0) spent += took;
    }
  } count{clock, start, spent_};
  attempt();
}

bool ServerWait::Again() {
  ++tries_;
  if (!counted_) {
    counted_ = true;
    ++g_waitsAway;
  }
  const auto stopped = Scope();
  if (stopped && *stopped && (*stopped)()) return false;
  if (tries_ >= kTries || spent_ >= kBound) return false;
  const std::chrono::milliseconds pause = std::min(kPause, kBound - spent_);
  ++g_pauses;
  clk::CurrentClock().Sleep(pause);
  spent_ += pause;
  return true;
}

std::chrono::seconds ServerWait::Waited() const { return std::chrono::duration_cast<std::chrono::seconds>(spent_); }

ServerWaits::ServerWaits(std::function<bool()> stopped) {
  const std::lock_guard lock(g_scopeMutex);
  g_stopped = std::make_shared<const std::function<bool()>>(std::move(stopped));
}

ServerWaits::~ServerWaits() {
  const std::lock_guard lock(g_scopeMutex);
  g_stopped.reset();
}

bool OpensWaitForServer() { return t_waiting == 0 && Scope() != nullptr; }

bool ServerWaitedSince(uint64_t& mark) {
  const uint64_t pauses = g_pauses.load();
  const bool waited = g_waitsAway.load() > 0 || pauses != mark;
  mark = pauses;
  return waited;
}

}  // namespace db
