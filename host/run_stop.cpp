#include "host/run_stop.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/apartment/thread_start.h"
#include "platform/clock/clock.h"

#include "engine/runtime/case_write_gate.h"
#include "engine/runtime/held_rows.h"
#include "engine/runtime/held_wait_shared.h"
#include "host/abort_pause.h"
#include "host/host_texts.h"
#include "host/pause_point.h"
#include "platform/db/server_wait.h"
#include "platform/http/transfer_control.h"

namespace brivo::host {
namespace {

// How long the end of a run on a second signal waits for its pause.
constexpr std::chrono::milliseconds kAbortPauseBound{3000};

// Runs work on a thread of its own and waits for it at most bound (real
// time on the process clock); work that takes longer is left behind, for
// the process ends anyway.
void RunWithin(std::chrono::milliseconds bound, std::function<void()> work) {
  struct Done {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
  };
  auto state = std::make_shared<Done>();
  std::thread worker = apt::StartThread([state, work = std::move(work)] {
    try {
      work();
    } catch (...) {  // nothing to tell: the process is ending
    }
    const std::lock_guard lock(state->mutex);
    state->done = true;
    state->changed.notify_all();
  });
  const auto real = clk::CurrentClock().RealWait(bound).value_or(std::chrono::nanoseconds(bound));
  std::unique_lock lock(state->mutex);
  if (state->changed.wait_for(lock, real, [&] { return state->done; })) {
    lock.unlock();
    worker.join();
  } else {
    worker.detach();
  }
}

}  // namespace

void EndWaitsOnSignal() {
  http::CancelTransfers();
  db::EndServerWaits();
  ShareHeldWait();
}

RunStop::RunStop(apt::Apartment& apartment, clsIPDownloadController& controller, ProgressHost& host,
                 std::ostream& out, bool terminal, const std::string& base, const std::string& user,
                 HeldCaseLinesRef heldLines)
    : apartment_(apartment),
      controller_(controller),
      host_(host),
      state_(std::make_shared<State>(State{.heldLines = std::move(heldLines)})),
      watch_(
          [state = state_, &apartment, &controller, &host, &out, terminal] {
            // Cancelled at once: the apartment's thread may itself be held by
            // a request (brivo list's browser loading the next page), or by a
            // wait for a server that went away. The pause goes on whatever
            // that could not take.
            try {
              EndWaitsOnSignal();
            } catch (...) {
            }
            apartment.Post([state, &apartment, &controller, &host, &out, terminal] {
              if (state->stopped || state->finished) return;
              state->stopped = state->interrupted = true;
              out << (terminal ? "\n" : "") << HostText("Host_Interrupted") << "\n" << std::flush;
              PauseAll(apartment, controller, host);
              state->heldLines->Tell(controller.HeldAtPause(), HeldCaseLines::Met::kPause);
            });
          },
          [state = state_, base, user] {
            // A run that lost its lock leaves the cases alone: they may be
            // another host's now. One whose server does not answer now
            // ends without them: the pause would wait for it, and so does
            // one whose pause takes longer than a moment.
            if (CaseWritesUnquestioned()) {
              RunWithin(kAbortPauseBound, [base, user] {
                if (CaseWritesAllowed()) PauseDownloadingCases(base, user);
              });
            }
            // The rows the pause still waited for, and those this one
            // found held: the process ends without them.
            state->heldLines->Tell(RowsLeftHeld(), HeldCaseLines::Met::kPause);
          }) {
  host_.OnOutputLost([state = state_, &apartment, &controller, &host] {
    apartment.Post([state, &apartment, &controller, &host] {
      if (state->stopped || state->finished) return;
      state->stopped = state->outputLost = true;
      PauseAll(apartment, controller, host);
    });
  });
}

std::function<void()> RunStop::LockLostHandler() {
  return [state = state_, &apartment = apartment_, &controller = controller_, &host = host_] {
    apartment.Post([state, &apartment, &controller, &host] {
      if (state->stopped || state->finished) return;
      state->stopped = true;
      PauseAll(apartment, controller, host);
    });
  };
}

RunStop::~RunStop() {
  state_->finished = true;
  host_.OnOutputLost({});
}

void RunStop::PauseAll(apt::Apartment& apartment, clsIPDownloadController& controller, ProgressHost& host) {
  // The loop ends whatever fails below (a database that went away).
  struct QuitAtEnd {
    apt::Apartment& apartment;
    ~QuitAtEnd() { apartment.Quit(); }
  } quit{apartment};
  PausePoint("run-pausing");
  controller.PauseAllDownload(nullptr, false);
  // Requests under way end now; the end of the run lets new ones go again.
  http::CancelTransfers();
  host.CheckAll();
}

}  // namespace brivo::host
