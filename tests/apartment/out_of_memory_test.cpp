// Memory that runs out inside work of an apartment: the failure goes back to
// whoever waits for the work, however little memory is left to tell of it,
// and the apartment goes on serving. The allocations fail on purpose, on the
// apartment's own thread, from the work's first one on.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/apartment/apartment_thread.h"
#include "platform/apartment/errors.h"
#include "platform/apartment/proxy.h"
#include "platform/apartment/thread_host.h"
#include "platform/apartment/timers.h"
#include "tests/support/alloc/failing_allocations.h"

namespace {

using apt::ApartmentThread;
using testsupport::FailNextAllocations;

// A guard against a hang, not a timing: a wait that never ends fails the
// suite at once instead of holding it.
constexpr std::chrono::seconds kHangGuard{20};
constexpr std::size_t kForever = std::numeric_limits<std::size_t>::max();
// The runtime's "Out of memory".
constexpr int32_t kErrOutOfMemory = 7;

template <class F>
auto WithinHangGuard(F f) {
  std::packaged_task<decltype(f())()> task(std::move(f));
  auto result = task.get_future();
  std::thread runner(std::move(task));
  if (result.wait_for(kHangGuard) != std::future_status::ready) {
    std::fprintf(stderr, "a wait for failed work never ended\n");
    std::_Exit(1);
  }
  runner.join();
  return result.get();
}

// Work that runs out of memory at its first allocation; so do the next n-1
// of its thread, its error path's among them.
void RunOutOfMemory(std::size_t n) {
  FailNextAllocations(n);
  const std::string text(200, 'x');
  (void)text;
}

struct Window {
  const char* name;
  std::size_t failing;
};

const Window kWindows[] = {
    {"only the work's own allocation", 1},
    {"the error's making too", 2},
    {"a dozen more", 12},
    {"every one from then on", kForever},
};

TEST(ApartmentOutOfMemory, TheCallerOfFailedWorkIsToldAndTheApartmentServesOn) {
  for (const Window& w : kWindows) {
    SCOPED_TRACE(w.name);
    ApartmentThread a;
    const int32_t number = WithinHangGuard([&] {
      try {
        a.apartment().Call([&] { RunOutOfMemory(w.failing); });
      } catch (const com::ComError& e) {
        return e.Number();
      }
      return 0;
    });
    EXPECT_EQ(number, kErrOutOfMemory);
    // The next work has its memory again.
    EXPECT_EQ(WithinHangGuard([&] {
                return a.apartment().Call([] {
                  FailNextAllocations(0);
                  return std::string("served");
                });
              }),
              "served");
  }
  EXPECT_TRUE(apt::ThreadHost::JoinAll(kHangGuard));
}

TEST(ApartmentOutOfMemory, AWaitingApartmentHearsOfTheFailureOfItsCall) {
  for (const Window& w : kWindows) {
    SCOPED_TRACE(w.name);
    ApartmentThread waiter;
    ApartmentThread target;
    // The waiter serves its own queue while it waits: its call must still end.
    const int32_t number = WithinHangGuard([&] {
      return waiter.apartment().Call([&] {
        try {
          target.apartment().Call([&] { RunOutOfMemory(w.failing); });
        } catch (const com::ComError& e) {
          return e.Number();
        }
        return 0;
      });
    });
    EXPECT_EQ(number, kErrOutOfMemory);
  }
  EXPECT_TRUE(apt::ThreadHost::JoinAll(kHangGuard));
}

TEST(ApartmentOutOfMemory, PostedWorkThatRunsOutIsReportedWithoutEndingTheProcess) {
  std::mutex mutex;
  std::vector<int32_t> reported;
  // The handler keeps what it can; with no memory left the report goes to
  // the default line on stderr.
  apt::SetUnhandledErrorHandler([&](const com::ComError& e) {
    const std::lock_guard lock(mutex);
    reported.push_back(e.Number());
  });
  for (const Window& w : kWindows) {
    SCOPED_TRACE(w.name);
    {
      const std::lock_guard lock(mutex);
      reported.clear();
    }
    ApartmentThread a;
    ASSERT_TRUE(a.apartment().Post([n = w.failing] { RunOutOfMemory(n); }));
    EXPECT_EQ(WithinHangGuard([&] {
                return a.apartment().Call([] {
                  FailNextAllocations(0);
                  return 1;
                });
              }),
              1);
    const std::lock_guard lock(mutex);
    if (w.failing == 1) {
      EXPECT_EQ(reported, std::vector<int32_t>{kErrOutOfMemory});
    } else {
      EXPECT_LE(reported.size(), 1u);
    }
  }
  apt::SetUnhandledErrorHandler(nullptr);
  EXPECT_TRUE(apt::ThreadHost::JoinAll(kHangGuard));
}

// An object that tells when its apartment let go of it.
class Held : public com::Object {
 public:
  explicit Held(std::atomic<bool>& gone) : gone_(gone) {}
  ~Held() override { gone_ = true; }

 private:
  std::atomic<bool>& gone_;
};

// The last proxy goes in a destructor, where a failure would end the
// process: its release is queued without taking memory, and the object
// still goes on its own thread.
TEST(ApartmentOutOfMemory, TheLastProxyDroppedWithNoMemoryLeftReleasesItsObject) {
  std::atomic<bool> gone{false};
  {
    ApartmentThread home;
    apt::Proxy proxy = home.apartment().Call([&] { return apt::Proxy::Of(std::make_shared<Held>(gone)); });
    FailNextAllocations(kForever);
    proxy = apt::Proxy();
    FailNextAllocations(0);
    // Queued work runs in order: the release went before this call.
    home.apartment().Call([] {});
    EXPECT_TRUE(gone);
  }
  EXPECT_TRUE(apt::ThreadHost::JoinAll(kHangGuard));
}

// A loop that could not look at its timers for want of memory ended its
// apartment, and everything waiting on that thread with it.
TEST(ApartmentOutOfMemory, TimersFireAndTheLoopGoesOnWithNoMemoryLeft) {
  std::atomic<bool> fired{false};
  const auto owner = std::make_shared<int>(0);
  {
    ApartmentThread a;
    a.apartment().Call([&] {
      apt::AddTimer(owner, std::chrono::milliseconds(0), [&] {
        FailNextAllocations(0);
        fired = true;
      });
      // The loop meets the timer with no memory left.
      FailNextAllocations(kForever);
    });
    const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    while (!fired && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(fired);
    EXPECT_TRUE(a.apartment().IsOpen());
  }
  EXPECT_TRUE(apt::ThreadHost::JoinAll(kHangGuard));
}

TEST(ApartmentOutOfMemory, AFailedAllocationIsToldWithoutMemory) {
  const std::exception_ptr failures[] = {
      std::make_exception_ptr(std::bad_alloc()),
      // An error whose own text can no longer be kept.
      std::make_exception_ptr(com::ComError(5, std::string(100, 's'), std::string(100, 'd'))),
  };
  for (const std::exception_ptr& failure : failures) {
    FailNextAllocations(kForever);
    const com::ComError told = apt::ToComError(failure);
    FailNextAllocations(0);
    EXPECT_EQ(told.Number(), kErrOutOfMemory);
    EXPECT_EQ(told.Description(), "Out of memory");
  }
}

}  // namespace
