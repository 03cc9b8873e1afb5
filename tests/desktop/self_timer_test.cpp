// The self-timer on the apartment's timers, driven by a fake clock.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/desktop/self_timer.h"
#include "platform/apartment/scoped_apartment.h"
#include "platform/apartment/timers.h"
#include "tests/support/fake_clock.h"

namespace {

using namespace std::chrono_literals;

class SelfTimerTest : public ::testing::Test {
 protected:
  SelfTimerTest() {
    timer->OnTimer([this](com::Currency s) { events.push_back(s.scaled); });
  }
  // Moves the clock on and lets the apartment fire what is due.
  void Step(std::chrono::milliseconds ms) {
    clock.Advance(ms);
    main.apartment().RunOnce();
  }
  void Steps(int n, std::chrono::milliseconds ms) {
    for (int i = 0; i < n; ++i) Step(ms);
  }

  testsupport::FakeClock clock;
  testsupport::ScopedClock scoped{clock};
  apt::ScopedApartment main;
  std::unique_ptr<korm::clsSelfTimer> timer = std::make_unique<korm::clsSelfTimer>();
  std::vector<int64_t> events;  // seconds scaled by 10000
};

TEST_F(SelfTimerTest, TicksCarryTheSecondsSinceTheFirstTick) {
  clock.Advance(5000ms);
  timer->Interval(1000);
  timer->Enabled(true);
  Step(999ms);
  EXPECT_TRUE(events.empty());
  Step(1ms);
  Steps(3, 1000ms);
  EXPECT_EQ(events, (std::vector<int64_t>{0, 10000, 20000, 30000}));
}

TEST_F(SelfTimerTest, ResetTakesANewReference) {
  clock.Advance(1ms);
  timer->Interval(1000);
  timer->Enabled(true);
  Steps(3, 1000ms);
  timer->Reset();
  Steps(2, 1000ms);
  EXPECT_EQ(events, (std::vector<int64_t>{0, 10000, 20000, 0, 10000}));
}

TEST_F(SelfTimerTest, NegativeIntervalIsIgnored) {
  timer->Interval(1000);
  timer->Enabled(true);
  Step(600ms);
  timer->Interval(-5);
  EXPECT_EQ(timer->Interval(), 1000);
  Step(400ms);  // the running interval was not restarted
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(SelfTimerTest, EnabledWithoutIntervalWaitsForOne) {
  timer->Enabled(true);
  Step(10000ms);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(timer->Enabled());
  EXPECT_FALSE(timer->Running());
  timer->Interval(500);
  Step(500ms);
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(SelfTimerTest, DisablingStopsAtOnceAndEnablingRestartsAFullInterval) {
  clock.Advance(1ms);
  timer->Interval(1000);
  timer->Enabled(true);
  Steps(2, 1000ms);  // reference taken at the first tick
  Step(900ms);
  timer->Enabled(false);
  Step(5000ms);
  EXPECT_EQ(events.size(), 2u);
  timer->Enabled(true);
  Step(999ms);
  EXPECT_EQ(events.size(), 2u);
  Step(1ms);
  // 1000 + 900 + 5000 + 1000 ms after the first tick
  EXPECT_EQ(events, (std::vector<int64_t>{0, 10000, 79000}));
}

TEST_F(SelfTimerTest, StartsAndStopsLeaveNoTimerBehind) {
  timer->Interval(100);
  for (int i = 0; i < 50; ++i) {
    timer->Enabled(true);
    timer->Interval(100 + i);
    timer->Enabled(false);
  }
  EXPECT_EQ(apt::PendingTimerCount(), 0u);
  timer->Enabled(true);
  EXPECT_EQ(apt::PendingTimerCount(), 1u);
  timer.reset();
  EXPECT_EQ(apt::PendingTimerCount(), 0u);
}

TEST_F(SelfTimerTest, TheHandlerMayEndTheTimer) {
  timer->Interval(100);
  timer->Enabled(true);
  timer->OnTimer([this](com::Currency) { timer.reset(); });
  Step(100ms);
  EXPECT_EQ(timer, nullptr);
  Step(100ms);
  EXPECT_EQ(apt::PendingTimerCount(), 0u);
}

TEST_F(SelfTimerTest, ElapsedGoesBelowZeroWhenTheTickCountWraps) {
  clock.Advance(std::chrono::milliseconds(0xFFFFFFFFll - 1500));
  timer->Interval(1000);
  timer->Enabled(true);
  Steps(2, 1000ms);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_LT(events[1], 0);
}

TEST(SelfTimerOffApartmentTest, IsDisabledWithoutAnApartment) {
  korm::clsSelfTimer timer;
  timer.Enabled(true);  // Interval 0: stays stopped and enabled
  EXPECT_TRUE(timer.Enabled());
  timer.Interval(100);
  EXPECT_FALSE(timer.Running());
  EXPECT_FALSE(timer.Enabled());
  timer.Enabled(true);
  EXPECT_FALSE(timer.Enabled());
}

}  // namespace
