// One-shot timers: due order, the owner's thread, cancelling, owners that go
// away, and firing only from the top-level loop.

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/apartment/apartment_thread.h"
#include "platform/apartment/scoped_apartment.h"
#include "platform/apartment/thread_id.h"
#include "platform/apartment/timer_list.h"
#include "platform/apartment/timers.h"
#include "tests/apartment/apartment_fixture.h"
#include "tests/support/fake_clock.h"

namespace {

using namespace std::chrono_literals;
using apt::ApartmentThread;
using apt::ScopedApartment;
using apt::TimerId;

class TimerTest : public apttest::ApartmentTest {
 protected:
  testsupport::FakeClock clock_;
  testsupport::ScopedClock scoped_{clock_};
  std::shared_ptr<int> owner_ = std::make_shared<int>(0);
};

// A log written from several threads.
class Log {
 public:
  void Add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

TEST_F(TimerTest, FireOnTheOwnersThreadInDueOrder) {
  ApartmentThread a;
  Log log;
  std::latch fired(4);
  std::vector<int32_t> threads(4);
  a.apartment().Call([&] {
    int slot = 0;
    for (const int ms : {300, 100, 200, 100}) {
      const int mine = slot++;
      EXPECT_NE(apt::AddTimer(owner_, std::chrono::milliseconds(ms), [&, ms, mine] {
                  log.Add(std::to_string(ms) + "#" + std::to_string(mine));
                  threads[mine] = apt::CurrentThreadId();
                  fired.count_down();
                }),
                0);
    }
  });
  clock_.Advance(300ms);
  fired.wait();
  EXPECT_EQ(log.Entries(), (std::vector<std::string>{"100#1", "100#3", "200#2", "300#0"}));
  for (const int32_t t : threads) EXPECT_EQ(t, a.apartment().ThreadId());
}

TEST_F(TimerTest, FiresOnceWhenDueAndNotBefore) {
  ScopedApartment main;
  int calls = 0;
  const TimerId id = apt::AddTimer(owner_, 1000ms, [&] { ++calls; });
  ASSERT_NE(id, 0);
  clock_.Advance(999ms);
  main.apartment().RunOnce();
  EXPECT_EQ(calls, 0);
  clock_.Advance(1ms);
  main.apartment().RunOnce();
  EXPECT_EQ(calls, 1);
  clock_.Advance(5000ms);
  main.apartment().RunOnce();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(apt::PendingTimerCount(), 0u);
  EXPECT_FALSE(apt::ClearTimer(id));  // fired already
}

TEST_F(TimerTest, ClearTimerCancelsOnlyThatTimer) {
  ScopedApartment main;
  std::vector<std::string> fired;
  const TimerId first = apt::AddTimer(owner_, 100ms, [&] { fired.push_back("first"); });
  const TimerId second = apt::AddTimer(owner_, 100ms, [&] { fired.push_back("second"); });
  ASSERT_NE(first, second);
  EXPECT_TRUE(apt::ClearTimer(first));
  EXPECT_FALSE(apt::ClearTimer(first));
  EXPECT_FALSE(apt::ClearTimer(987654));
  clock_.Advance(100ms);
  main.apartment().RunOnce();
  EXPECT_EQ(fired, std::vector<std::string>{"second"});
}

// An object that arms a timer for itself, as the workers and adapters do.
class TimedWork : public std::enable_shared_from_this<TimedWork> {
 public:
  TimedWork(bool clearOnDestroy, int& calls) : clearOnDestroy_(clearOnDestroy), calls_(calls) {}
  ~TimedWork() {
    if (clearOnDestroy_ && timer_ != 0) apt::ClearTimer(timer_);
  }
  TimedWork(const TimedWork&) = delete;
  TimedWork& operator=(const TimedWork&) = delete;
  void BeginWork() {
    timer_ = apt::AddTimer(weak_from_this(), 1000ms, [this] { DoWork(); });
  }
  void DoWork() {
    timer_ = 0;
    if (hook_) (*hook_)();
    ++calls_;
  }
  void SetHook(std::function<void()>* hook) { hook_ = hook; }

 private:
  std::function<void()>* hook_ = nullptr;
  bool clearOnDestroy_;
  int& calls_;
  TimerId timer_ = 0;
};

class DestroyedOwnerTest : public TimerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DestroyedOwnerTest, TimerOfADestroyedOwnerNeverFires) {
  ScopedApartment main;
  int calls = 0;
  auto work = std::make_shared<TimedWork>(GetParam(), calls);
  work->BeginWork();
  EXPECT_EQ(apt::PendingTimerCount(), 1u);
  work.reset();
  clock_.Advance(1000ms);
  main.apartment().RunOnce();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(apt::PendingTimerCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(ClearsInDestructor, DestroyedOwnerTest, ::testing::Bool());

TEST_F(TimerTest, OwnerLivesUntilItsCallbackReturns) {
  ScopedApartment main;
  int calls = 0;
  auto work = std::make_shared<TimedWork>(true, calls);
  // The work drops the last outside reference to itself and goes on.
  std::function<void()> dropOwner = [&] { work.reset(); };
  work->SetHook(&dropOwner);
  work->BeginWork();
  clock_.Advance(1000ms);
  main.apartment().RunOnce();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(work, nullptr);
}

TEST_F(TimerTest, CallbackMayArmANewTimerWithItsOwnId) {
  ScopedApartment main;
  std::vector<TimerId> ids;
  const TimerId first = apt::AddTimer(owner_, 100ms, [&] {
    ids.push_back(apt::AddTimer(owner_, 100ms, [&] { ids.push_back(-1); }));
  });
  clock_.Advance(100ms);
  main.apartment().RunOnce();
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_NE(ids[0], first);
  EXPECT_NE(ids[0], 0);
  main.apartment().RunOnce();  // not yet due: armed at this turn
  EXPECT_EQ(ids.size(), 1u);
  clock_.Advance(100ms);
  main.apartment().RunOnce();
  EXPECT_EQ(ids, (std::vector<TimerId>{ids[0], -1}));
}

TEST_F(TimerTest, DueTimerWaitsWhileTheOwnerIsInANestedCall) {
  ApartmentThread a;
  ApartmentThread b;
  Log log;
  std::latch inCall(1);
  std::latch gate(1);
  std::latch fired(1);
  a.apartment().Call([&] {
    apt::AddTimer(owner_, 100ms, [&] {
      log.Add("timer");
      fired.count_down();
    });
  });
  a.apartment().Post([&] {
    log.Add("call");
    b.apartment().Call([&] {
      inCall.count_down();
      gate.wait();
    });
    log.Add("returned");
  });
  inCall.wait();
  clock_.Advance(500ms);
  // A serves this call inside its wait, and the due timer has not fired there.
  const bool firedWhileWaiting = a.apartment().Call([&] { return log.Entries().size() > 1; });
  EXPECT_FALSE(firedWhileWaiting);
  gate.count_down();
  fired.wait();
  EXPECT_EQ(log.Entries(), (std::vector<std::string>{"call", "returned", "timer"}));
}

TEST_F(TimerTest, FailingCallbackIsReportedAndTheOthersStillFire) {
  ScopedApartment main;
  std::vector<int32_t> reported;
  apt::SetUnhandledErrorHandler([&](const com::ComError& e) { reported.push_back(e.Number()); });
  bool second = false;
  apt::AddTimer(owner_, 10ms, [] { com::Raise(com::kErrObjectNotSet); });
  apt::AddTimer(owner_, 20ms, [&] { second = true; });
  clock_.Advance(20ms);
  main.apartment().RunOnce();
  apt::SetUnhandledErrorHandler(nullptr);
  EXPECT_EQ(reported, std::vector<int32_t>{com::kErrObjectNotSet});
  EXPECT_TRUE(second);
}

TEST_F(TimerTest, NoTimerWithoutAnApartmentOrWithoutAnOwner) {
  EXPECT_EQ(apt::AddTimer(owner_, 10ms, [] {}), 0);
  EXPECT_FALSE(apt::ClearTimer(1));
  ScopedApartment main;
  std::weak_ptr<int> gone;
  {
    auto brief = std::make_shared<int>(1);
    gone = brief;
  }
  EXPECT_EQ(apt::AddTimer(gone, 10ms, [] {}), 0);
}

TEST_F(TimerTest, TopLevelLoopFiresWhenTheClockMoves) {
  ScopedApartment main;
  apt::Apartment& m = main.apartment();
  apt::AddTimer(owner_, 15000ms, [&] { m.Quit(); });
  ApartmentThread mover;
  mover.apartment().Post([&] { clock_.Advance(15000ms); });
  m.Run();  // returns only through the timer
  EXPECT_EQ(apt::PendingTimerCount(), 0u);
}

struct WrapCase {
  uint32_t armedAt;
  uint32_t delay;
  uint32_t notYet;
  uint32_t due;
};

// The timers a turn at tick now fires, in order (they are taken out).
std::vector<TimerId> FireOrder(apt::TimerList& timers, uint32_t now) {
  std::vector<TimerId> ids;
  const uint64_t armedBy = timers.LastArmed();
  while (const std::optional<TimerId> id = timers.NextDue(now, armedBy)) {
    ids.push_back(*id);
    timers.Take(*id);
  }
  return ids;
}

class TimerListWrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(TimerListWrapTest, TickCountWrapDoesNotConfuseDueTimes) {
  const WrapCase c = GetParam();
  apt::TimerList timers;
  auto owner = std::make_shared<int>(0);
  const TimerId id = timers.Add(owner, std::chrono::milliseconds(c.delay), [] {}, c.armedAt);
  EXPECT_TRUE(FireOrder(timers, c.notYet).empty());
  EXPECT_GT(timers.TimeToNext(c.notYet)->count(), 0);
  EXPECT_EQ(timers.TimeToNext(c.due)->count(), 0);
  EXPECT_EQ(FireOrder(timers, c.due), std::vector<TimerId>{id});
}

constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
INSTANTIATE_TEST_SUITE_P(Ticks, TimerListWrapTest,
                         ::testing::Values(WrapCase{1000, 500, 1499, 1500}, WrapCase{kMax - 100, 1000, kMax, 899},
                                           WrapCase{kMax, 1, kMax, 0}));

TEST(TimerListTest, DueOrderAcrossTheWrapAndTies) {
  apt::TimerList timers;
  auto owner = std::make_shared<int>(0);
  const TimerId late = timers.Add(owner, 300ms, [] {}, kMax - 50);       // due at 249
  const TimerId early = timers.Add(owner, 100ms, [] {}, kMax - 50);      // due at 49
  const TimerId tieFirst = timers.Add(owner, 100ms, [] {}, kMax - 49);   // due at 50
  const TimerId tieSecond = timers.Add(owner, 50ms, [] {}, 0);           // due at 50, armed later
  EXPECT_EQ(FireOrder(timers, 49), std::vector<TimerId>{early});
  EXPECT_EQ(FireOrder(timers, 300), (std::vector<TimerId>{tieFirst, tieSecond, late}));
}

}  // namespace

TEST_F(TimerTest, ACallbackMayArmAnotherTimerForTheSameOwner) {
  ScopedApartment main;
  std::vector<std::string> fired;
  apt::AddTimer(owner_, 10ms, [&] {
    fired.push_back("first");
    apt::AddTimer(owner_, 10ms, [&] { fired.push_back("second"); });
  });
  clock_.Advance(10ms);
  main.apartment().RunOnce();
  EXPECT_EQ(apt::PendingTimerCount(), 1u);
  clock_.Advance(10ms);
  main.apartment().RunOnce();
  EXPECT_EQ(fired, (std::vector<std::string>{"first", "second"}));
}
