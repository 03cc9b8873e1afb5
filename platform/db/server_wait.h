#pragma once
// How long a run waits for a database server that went away (a restart, a
// server that froze): it tries again once a second for 30 s, counting the
// time the tries themselves took (a frozen server costs each try its
// connection time-out), by the process clock. A stop asked for (Ctrl-C)
// ends the wait at the next try. One bound for every waiter: the run's lock
// sessions and the engine's own sessions.
//
// Outside a ServerWaits scope nothing waits: a command that meets no server
// says so at once.

#include <chrono>
#include <cstdint>
#include <functional>

namespace db {

class ServerWait {
 public:
  static constexpr int kTries = 30;
  static constexpr std::chrono::milliseconds kPause{1000};
  static constexpr std::chrono::milliseconds kBound{30000};

  // Marks the calling thread as waiting: opens inside a try do not wait
  // on their own.
  ServerWait();
  ~ServerWait();
  ServerWait(const ServerWait&) = delete;
  ServerWait& operator=(const ServerWait&) = delete;

  // Runs one try and counts the time it took.
  void Try(const std::function<void()>& attempt);
  // After a failed try: false when the bound is reached or a stop was
  // asked for; else pauses and answers true.
  bool Again();
  // How long the wait has lasted, by the clock.
  std::chrono::seconds Waited() const;

 private:
  int tries_ = 0;
  bool counted_ = false;
  std::chrono::milliseconds spent_{0};
};

// While one lives, an open of a server that does not answer (Connection::Open)
// waits for it by ServerWait's bound. stopped tells whether a stop was asked
// for; it is asked from any thread.
class ServerWaits {
 public:
  explicit ServerWaits(std::function<bool()> stopped);
  ~ServerWaits();
  ServerWaits(const ServerWaits&) = delete;
  ServerWaits& operator=(const ServerWaits&) = delete;
};

// Whether opens wait now on this thread: a scope lives and no wait is
// already under way here.
bool OpensWaitForServer();

// Whether a thread of the process waits for its server now, or paused for
// it since mark was taken; mark is taken anew. A watcher of progress tells
// an engine that waits for its server from one that stands still.
bool ServerWaitedSince(uint64_t& mark);

}  // namespace db
