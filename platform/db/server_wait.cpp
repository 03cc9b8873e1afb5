#include "platform/db/server_wait.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/clock/clock.h"

namespace db {

// A server the run found away: since when, the calls begun before (by
// ticket), the latest failure's words, and whether the run lost it.
struct Outage {
  std::chrono::steady_clock::time_point began;
  // When the earliest call that found it away was made: the server has not
  // answered since.
  std::chrono::steady_clock::time_point silent;
  uint64_t ticket = 0;
  Error latest;
  bool lost = false;
  // Lost because a stop came, not past its deadline: what failed may have
  // been a session the server ended while it answers.
  bool lostAtStop = false;
  // A call on it met silence (its own time-out, or one the run ended as
  // frozen): the server may not answer at all.
  bool unanswered = false;
  // The one new session a stop may open on it once lost so: that open's
  // ticket, 0 before; and whether it failed (or ended unanswered).
  uint64_t reopen = 0;
  bool reopenFailed = false;
};

struct Run {
  explicit Run(std::function<bool()> s) : stopped(std::move(s)) {}
  const std::function<bool()> stopped;
  std::mutex mutex;  // guards what follows
  std::condition_variable woken;
  bool ended = false;
  // When the stop came; the watch of the calls since, and its end.
  std::chrono::steady_clock::time_point stoppedAt;
  std::thread watcher;
  bool closing = false;
  uint64_t tickets = 0;
  std::map<std::string, Outage> away;
  // The calls under way on a server, each with how to end it and when it
  // was made.
  struct Under {
    std::function<void()>* end;
    std::chrono::steady_clock::time_point made;
    const ServerSilence* silence;
    // Ended by the run: for its silence (cut), or with its server.
    bool cut = false;
    bool ended = false;
  };
  std::multimap<std::string, Under> under;

  bool Stopped() {
    if (stopped && stopped()) return true;
    const std::lock_guard lock(mutex);
    return ended;
  }
  // Ends the calls under way on server; mutex held. atStop: the stop, not
  // the deadline, loses it.
  void Lose(Outage& outage, const std::string& server, bool atStop) {
    outage.lost = true;
    outage.lostAtStop = atStop;
    const auto [from, to] = under.equal_range(server);
    for (auto it = from; it != to; ++it) {
      it->second.ended = true;
      (*it->second.end)();
    }
  }
  // After a stop, ends each call unanswered for long after both its start
  // and the stop, until the run ends.
  void Watch();
  // The server's deadline, losing it when it passed; nothing when the run
  // knows it not away. mutex held.
  std::optional<std::chrono::steady_clock::time_point> Deadline(const std::string& server, bool& lost) {
    const auto it = away.find(server);
    if (it == away.end()) return std::nullopt;
    const auto deadline = it->second.began + ServerWait::kBound;
    const bool passed = clk::CurrentClock().Monotonic() >= deadline;
    if (!it->second.lost && (ended || passed)) Lose(it->second, server, !passed);
    lost = it->second.lost;
    return deadline;
  }
};

namespace {

std::mutex g_scopeMutex;
std::shared_ptr<Run> g_run;

// How long a call under way has not been answered when a stop is asked
// for, for the run to take its server for frozen (a statement of a run
// answers in far less).
constexpr std::chrono::seconds kUnansweredAtStop{5};
// After a stop, how long a call may go unanswered, counted from the stop
// or from its start, whichever is later: a stopping run does not wait for
// the full time-outs of a server that froze just before, nor of the calls
// its own pause makes.
constexpr std::chrono::seconds kUnansweredAfterStop{3};
// How often the watch looks, by the clock; never more often than kWatchFloor in real time.
constexpr std::chrono::milliseconds kWatchTick{100};
constexpr std::chrono::milliseconds kWatchFloor{1};

// Whether a call unanswered for at least the clock's `unanswered` is
// silent for as long: its connection heard nothing from its server for
// that time in real time. A call that cannot tell is taken as silent.
bool Silent(const Run::Under& call, std::chrono::milliseconds unanswered) {
  if (!*call.silence) return true;
  const std::optional<std::chrono::nanoseconds> silence = (*call.silence)();
  if (!silence) return true;
  return *silence >= clk::CurrentClock().RealWait(unanswered).value_or(unanswered);
}

// A wait under way on this thread.
thread_local int t_waiting = 0;
// The server the calls of this thread's latest try found away.
thread_local std::string t_foundAway;

// Waits that met their server away and have not ended, and the pauses taken.
std::atomic<int> g_waitsAway{0};
std::atomic<uint64_t> g_pauses{0};

std::shared_ptr<Run> Scope() {
  const std::lock_guard lock(g_scopeMutex);
  return g_run;
}

// The pause between two tries; a stop ends it at once. A clock that moves
// only when moved (a test's) moves by the pause.
void Pause(const std::shared_ptr<Run>& run, std::chrono::milliseconds pause) {
  clk::Clock& clock = clk::CurrentClock();
  const std::optional<std::chrono::nanoseconds> real = clock.RealWait(pause);
  if (!run || !real) {
    clock.Sleep(pause);
    return;
  }
  std::unique_lock lock(run->mutex);
  run->woken.wait_for(lock, *real, [&] { return run->ended; });
}

}  // namespace

void Run::Watch() {
  std::unique_lock lock(mutex);
  while (!closing) {
    const auto now = clk::CurrentClock().Monotonic();
    for (auto& [server, call] : under) {
      if (call.cut || now - std::max(call.made, stoppedAt) < kUnansweredAfterStop ||
          !Silent(call, kUnansweredAfterStop))
        continue;
      call.cut = true;
      (*call.end)();
    }
    const auto tick = std::max<std::chrono::nanoseconds>(
        clk::CurrentClock().RealWait(kWatchTick).value_or(kWatchTick), kWatchFloor);
    woken.wait_for(lock, tick, [&] { return closing; });
  }
}

ServerWait::ServerWait() { ++t_waiting; }

ServerWait::~ServerWait() {
  --t_waiting;
  if (counted_) --g_waitsAway;
}

void ServerWait::Try(const std::function<void()>& attempt) {
  t_foundAway.clear();
  struct Note {
    std::string& server;
    bool& found;
    ~Note() {
      found = !t_foundAway.empty();
      if (found) server = t_foundAway;
    }
  } note{server_, foundAway_};
  attempt();
}

bool ServerWait::Again() {
  if (!counted_) {
    counted_ = true;
    ++g_waitsAway;
  }
  clk::Clock& clock = clk::CurrentClock();
  if (!began_) began_ = clock.Monotonic();
  const std::shared_ptr<Run> run = Scope();
  if (run && run->Stopped()) return false;
  std::chrono::steady_clock::time_point deadline = *began_ + kBound;
  if (run && !server_.empty()) {
    const std::lock_guard lock(run->mutex);
    bool lost = false;
    if (const auto shared = run->Deadline(server_, lost)) {
      if (lost) return false;
      deadline = *shared;
    }
  }
  const auto now = clock.Monotonic();
  if (now >= deadline) return false;
  const auto pause = std::min(kPause, std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
  ++g_pauses;
  Pause(run, pause);
  return !(run && run->Stopped());
}

std::chrono::seconds ServerWait::Waited() const {
  clk::Clock& clock = clk::CurrentClock();
  std::chrono::steady_clock::time_point since = began_.value_or(clock.Monotonic());
  if (const std::shared_ptr<Run> run = Scope(); run && !server_.empty()) {
    const std::lock_guard lock(run->mutex);
    if (const auto it = run->away.find(server_); it != run->away.end()) since = std::min(since, it->second.silent);
  }
  const auto waited = clock.Monotonic() - since;
  return waited.count() > 0 ? std::chrono::duration_cast<std::chrono::seconds>(waited) : std::chrono::seconds(0);
}

ServerWaits::ServerWaits(std::function<bool()> stopped) {
  const std::lock_guard lock(g_scopeMutex);
  g_run = std::make_shared<Run>(std::move(stopped));
}

ServerWaits::~ServerWaits() {
  std::shared_ptr<Run> run;
  {
    const std::lock_guard lock(g_scopeMutex);
    run = std::move(g_run);
  }
  if (!run) return;
  {
    const std::lock_guard lock(run->mutex);
    run->closing = true;
  }
  run->woken.notify_all();
  if (run->watcher.joinable()) run->watcher.join();
}

void EndServerWaits() {
  const std::shared_ptr<Run> run = Scope();
  if (!run) return;
  const std::lock_guard lock(run->mutex);
  if (!run->ended && !run->closing) {
    run->stoppedAt = clk::CurrentClock().Monotonic();
    try {
      run->watcher = std::thread([raw = run.get()] { raw->Watch(); });
    } catch (const std::system_error&) {
      // No thread to be had (the process's limits are reached): the stop
      // goes on, and a call that is not answered ends by its own time-outs.
    } catch (const std::bad_alloc&) {
      // Nor the memory to start one: the same.
    }
  }
  run->ended = true;
  const auto stopped = clk::CurrentClock().Monotonic();
  for (auto& [server, outage] : run->away)
    if (!outage.lost) run->Lose(outage, server, stopped < outage.began + ServerWait::kBound);
  // A call unanswered this long when the stop came is taken for one whose
  // server froze before the run found it away: it ends too, and its failure
  // loses that server at once.
  const auto now = clk::CurrentClock().Monotonic();
  for (auto& [server, call] : run->under) {
    if (run->away.count(server) == 0 && now - call.made >= kUnansweredAtStop && Silent(call, kUnansweredAtStop)) {
      call.cut = true;
      (*call.end)();
    }
  }
  run->woken.notify_all();
}

ServerCall::ServerCall(std::string server, std::function<void()> interrupt, ServerSilence silence, Kind kind) {
  if (server.empty()) return;
  std::shared_ptr<Run> run = Scope();
  if (!run) return;
  std::unique_lock lock(run->mutex);
  Outage* reopening = nullptr;
  for (;;) {
    bool lost = false;
    run->Deadline(server, lost);
    if (!lost) break;
    Outage& outage = run->away.at(server);
    // A stop that met a session the server ended, and no silence, opens a
    // new one once: a server that answers is no lost server. The run's
    // other calls on it wait for what that open finds (it ends within its
    // time-outs, or the stop's watch ends it), and then go on or fail.
    const bool mayAnswer = outage.lostAtStop && !outage.unanswered;
    if (mayAnswer && kind == Kind::kOpen && outage.reopen == 0) {
      reopening = &outage;
      break;
    }
    if (mayAnswer && outage.reopen != 0 && !outage.reopenFailed && !run->closing) {
      run->woken.wait(lock);
      continue;
    }
    // Said as the server's latest failure said it.
    Error refusal = outage.latest;
    refusal.ServerAway = true;
    t_foundAway = server;
    throw ProviderError({std::move(refusal)});
  }
  run_ = std::move(run);
  server_ = std::move(server);
  interrupt_ = std::move(interrupt);
  silence_ = std::move(silence);
  ticket_ = ++run_->tickets;
  if (reopening) {
    reopening->reopen = ticket_;
    reopening_ = true;
  }
  made_ = clk::CurrentClock().Monotonic();
  if (interrupt_) run_->under.emplace(server_, Run::Under{&interrupt_, made_, &silence_});
}

ServerCall::~ServerCall() {
  if (!run_) return;
  const std::lock_guard lock(run_->mutex);
  // The stop's new session, neither opened nor failed as away (another
  // fault ended it): the calls that wait for it fail.
  if (reopening_) EndReopen();
  if (!interrupt_) return;
  const auto [from, to] = run_->under.equal_range(server_);
  for (auto it = from; it != to; ++it) {
    if (it->second.end == &interrupt_) {
      run_->under.erase(it);
      break;
    }
  }
}

void ServerCall::Answered() {
  if (!run_) return;
  const std::lock_guard lock(run_->mutex);
  reopening_ = false;
  const auto it = run_->away.find(server_);
  if (it == run_->away.end()) return;
  // A call begun before the server went away tells nothing of it now; the
  // stop's one new session, opened, tells it answers: the run's calls on
  // it go on.
  if (it->second.lost ? it->second.reopen == ticket_ : ticket_ > it->second.ticket) {
    run_->away.erase(it);
    run_->woken.notify_all();
  }
}

void ServerCall::EndReopen() {
  reopening_ = false;
  const auto it = run_->away.find(server_);
  if (it == run_->away.end() || it->second.reopen != ticket_) return;
  it->second.reopenFailed = true;
  run_->woken.notify_all();
}

bool ServerCall::MetSilence(const ProviderError& error) const {
  const auto [from, to] = run_->under.equal_range(server_);
  for (auto it = from; it != to; ++it) {
    if (it->second.end != &interrupt_) continue;
    if (it->second.cut) return true;
    // Ended with its server: its failure tells nothing of the server.
    if (it->second.ended) return false;
  }
  // How long it had waited tells nothing: a lock wait KILLed is long and
  // answered. Its engine tells whether its own time-out ended it.
  return error.Records().front().TimedOut;
}

void ServerCall::Failed(const ProviderError& error) {
  if (!run_) return;
  if (!error.ServerAway()) {
    Answered();
    return;
  }
  t_foundAway = server_;
  const std::lock_guard lock(run_->mutex);
  const bool silence = MetSilence(error);
  if (reopening_) EndReopen();
  const auto [it, first] = run_->away.try_emplace(server_);
  if (silence) it->second.unanswered = true;
  if (!it->second.lost) it->second.latest = error.Records().front();
  if (!first) {
    it->second.silent = std::min(it->second.silent, made_);
    return;
  }
  it->second.began = clk::CurrentClock().Monotonic();
  it->second.silent = std::min(made_, it->second.began);
  it->second.ticket = run_->tickets;
  if (run_->ended) run_->Lose(it->second, server_, true);
}

std::optional<std::chrono::milliseconds> ServerTimeLeft(const std::string& server) {
  const std::shared_ptr<Run> run = Scope();
  if (!run || server.empty()) return std::nullopt;
  const std::lock_guard lock(run->mutex);
  bool lost = false;
  const auto deadline = run->Deadline(server, lost);
  if (!deadline) return std::nullopt;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - clk::CurrentClock().Monotonic());
  return std::max(left, std::chrono::milliseconds(0));
}

bool ServerWaitsLive() { return Scope() != nullptr; }

bool RunStopping() {
  const std::shared_ptr<Run> run = Scope();
  return run && run->Stopped();
}

bool OpensWaitForServer() { return t_waiting == 0 && Scope() != nullptr; }

bool ServerWaitedSince(uint64_t& mark) {
  const uint64_t pauses = g_pauses.load();
  const bool waited = g_waitsAway.load() > 0 || pauses != mark;
  mark = pauses;
  return waited;
}

}  // namespace db
