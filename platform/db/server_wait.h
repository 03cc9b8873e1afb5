#pragma once
// How long a run waits for a database server that went away (a restart, a
// server that froze). The bound is the run's, not each call's: the first
// call that finds a server away starts one deadline for it, kBound on by
// the process clock's monotonic time (a step of the wall clock neither
// lengthens nor shortens it), which every waiter of the run shares,
// however many calls and cases it has; a try under way when it passes may
// take its own time-out more. Past the deadline the run has lost that server: its calls
// on it under way are ended, and new ones fail at once with the words of
// its latest failure. Waiters try again once a second. A stop asked for
// (Ctrl-C, SIGTERM) ends every wait at once, and the run's calls on a
// server it is waiting for.
//
// Outside a ServerWaits scope nothing waits: a command that meets no server
// says so at once.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/db/errors.h"

namespace db {

class ServerWait {
 public:
  static constexpr std::chrono::milliseconds kPause{1000};
  static constexpr std::chrono::milliseconds kBound{30000};

  // Marks the calling thread as waiting: opens inside a try do not wait
  // on their own.
  ServerWait();
  ~ServerWait();
  ServerWait(const ServerWait&) = delete;
  ServerWait& operator=(const ServerWait&) = delete;

  // Runs one try and notes the server it found away, whose deadline the
  // wait keeps.
  void Try(const std::function<void()>& attempt);
  // Whether the calls of the latest try found their server away (a try
  // whose work catches its own errors tells so here).
  bool FoundAway() const { return foundAway_; }
  // After a failed try: false when the deadline passed or a stop was asked
  // for; else pauses and answers true.
  bool Again();
  // How long the server has not answered (since the earliest call that
  // found it away was made), by the clock.
  std::chrono::seconds Waited() const;

 private:
  std::string server_;
  // When this wait began, for a try that met no known server.
  std::optional<std::chrono::steady_clock::time_point> began_;
  bool counted_ = false;
  bool foundAway_ = false;
};

// While one lives, the process runs one run: an open of a server that does
// not answer (Connection::Open) waits for it, and its calls keep the run's
// deadline. stopped tells whether a stop was asked for; it is asked from
// any thread.
class ServerWaits {
 public:
  explicit ServerWaits(std::function<bool()> stopped);
  ~ServerWaits();
  ServerWaits(const ServerWaits&) = delete;
  ServerWaits& operator=(const ServerWaits&) = delete;
};

// A stop was asked for: every wait of the run ends now, the run's calls
// under way on a server it waits for end, and new calls on such a server
// fail at once. A call left unanswered for 5 s or more is ended too (its
// server froze before the run found it away), and the failure it meets
// ends that server's calls likewise. Unanswered means silent: a call whose
// connection heard from its server within that time (a slow server, whose
// answers come, if late) is not taken for frozen. From any thread.
void EndServerWaits();

// How long a call's connection has heard nothing from its server, in real
// time; nothing when that cannot be told. Asked from another thread.
using ServerSilence = std::function<std::optional<std::chrono::nanoseconds>()>;

struct Run;

// One call on a server during a run (an open, a statement). Made before
// the call: it fails at once (ProviderError) when the run lost the server,
// but for one open once a stop lost it: a session the server ended (a
// KILL, a restart), with no call meeting silence (its own time-out, or the
// run's end of a frozen call), may be a server that answers, and the stop
// opens one new session on it to learn so; once
// that opened, the run's calls on the server go on as before. Outside a
// run, or without a server (an embedded file), it does nothing.
class ServerCall {
 public:
  enum class Kind { kStatement, kOpen };
  // server names the server ("host:port"); interrupt, when given, ends the
  // call from another thread; silence, when given, tells a slow server from
  // a frozen one after a stop; kind tells an open of a new session.
  explicit ServerCall(std::string server, std::function<void()> interrupt = {}, ServerSilence silence = {},
                      Kind kind = Kind::kStatement);
  ~ServerCall();
  ServerCall(const ServerCall&) = delete;
  ServerCall& operator=(const ServerCall&) = delete;

  // The server answered: it is back, unless it went away after this call began.
  void Answered();
  // The call failed: a server away starts its deadline, any other failure
  // is an answer.
  void Failed(const ProviderError& error);

 private:
  // Whether the failure was silence: the run ended the call as frozen, or
  // it failed on a time-out of its own; not when the server ended it,
  // however long the call had waited.
  // The run's mutex held.
  bool MetSilence(const ProviderError& error) const;
  // This call, the stop's one new session, failed: the calls waiting for
  // it fail too. The run's mutex held.
  void EndReopen();

  std::shared_ptr<Run> run_;
  std::string server_;
  std::function<void()> interrupt_;
  ServerSilence silence_;
  uint64_t ticket_ = 0;
  // The stop's one new session, not yet opened or failed.
  bool reopening_ = false;
  std::chrono::steady_clock::time_point made_;
};

// During a run, how long is left until the server's deadline: a try to
// open it need not wait longer. Nothing while the run knows it not away.
std::optional<std::chrono::milliseconds> ServerTimeLeft(const std::string& server);

// Whether a run lives (a ServerWaits scope): its waits for a server that
// went away are bounded by it, so a caller need not wait again on its own.
bool ServerWaitsLive();

// Whether the run under way was asked to stop (a signal): its last writes
// then wait for nothing long. False outside a run.
bool RunStopping();

// Whether opens wait now on this thread: a scope lives and no wait is
// already under way here.
bool OpensWaitForServer();

// Whether a thread of the process waits for its server now, or paused for
// it since mark was taken; mark is taken anew. A watcher of progress tells
// an engine that waits for its server from one that stands still.
bool ServerWaitedSince(uint64_t& mark);

}  // namespace db
