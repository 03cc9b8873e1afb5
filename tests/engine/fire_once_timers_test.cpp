/*
 * Checks timers that call a method of an object once, by name, and are then gone. Time comes from
 * a fake clock: Fire moves it forward and lets the apartment's loop run once, so nothing waits in
 * real time. The target writes down each call as text, which the tests compare with what they
 * expect, and PendingCount shows whether a timer was used up.
 */
#include <gtest/gtest.h>

#include "common/common_main.h"
#include "engine/timers/fire_once_timers.h"
#include "platform/apartment/scoped_apartment.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_file.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
namespace fot = brivo::FireOnceTimers;

// Records the methods a timer called on it.
class Target : public com::Object {
 public:
  std::string TypeName() const override { return "Target"; }
  // A call is kept as its name and arguments joined by commas: Report with 1 and "a" becomes
  // "Report,1,a". It is recorded before "Rearm" or "Fail" take effect, so a call that raises is
  // still on the list.
  com::Variant Invoke(std::string_view name, const std::vector<com::Variant>& args) override {
    std::string call(name);
    for (const auto& a : args) call += "," + a.ToString();
    calls.push_back(call);
    // Arms from inside a running timer call. No name is given, so the new timer calls DoWork.
    if (name == "Rearm") fot::AddTimer(self.lock(), 10);
    if (name == "Fail") com::Raise(com::kErrInvalidArgument, "Target", "boom");
    return {};
  }
  std::vector<std::string> calls;
  // Weak, because a shared pointer to itself would keep the target alive after a test has dropped
  // it.
  std::weak_ptr<Target> self;
};

class FireOnceTimersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = korm::CreateCommonMain(base.path(), "App", base.path());  // no configuration: every level logged
    target = std::make_shared<Target>();
    target->self = target;
  }
  // The order matters: the clock must have passed the due time before the loop looks for timers to
  // fire.
  void Fire(std::chrono::milliseconds after) {
    clock.Advance(after);
    apartment.apartment().RunOnce();
  }

  testsupport::TempDir base;
  testsupport::FakeClock clock;
  // Stands after the clock it installs and before the apartment, so the apartment is both built
  // and destroyed under fake time.
  testsupport::ScopedClock scoped{clock};
  apt::ScopedApartment apartment;
  korm::CommonMainRef ctx;
  std::shared_ptr<Target> target;
};

TEST_F(FireOnceTimersTest, CallsByNameWithTheirArguments) {
  // One row for each form of arguments: none, an array within the limit, and the forms that lead
  // to no call at all.
  struct Case {
    std::string callName;
    std::optional<com::Variant> args;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"", std::nullopt, {"DoWork"}},
      {"Report", std::nullopt, {"Report"}},
      {"Report", com::Variant(com::VariantArray{com::Variant(1), com::Variant("a")}), {"Report,1,a"}},
      {"Report", com::Variant(com::VariantArray(7, com::Variant(1))), {}},  // more than six: nothing
      {"Report", com::Variant(com::VariantArray{}), {}},
      {"Report", com::Variant("not an array"), {}},
  };
  for (const auto& c : cases) {
    target->calls.clear();
    ASSERT_NE(fot::AddTimer(target, 1000, c.callName, c.args), 0);
    // One millisecond short of the 1000 nothing may happen; the next one makes the timer due.
    Fire(999ms);
    EXPECT_TRUE(target->calls.empty());
    Fire(1ms);
    EXPECT_EQ(target->calls, c.expected) << c.callName;
    // A timer whose arguments are refused is used up too, not kept for another try.
    EXPECT_EQ(fot::PendingCount(), 0u);
  }
}

TEST_F(FireOnceTimersTest, ClearedOrOrphanedTimersCallNothing) {
  const int32_t id = fot::AddTimer(target, 1000);
  fot::ClearTimer(id);
  fot::ClearTimer(id);  // unknown now: nothing happens
  Fire(2000ms);
  EXPECT_TRUE(target->calls.empty());
  fot::AddTimer(target, 1000);
  target.reset();  // the timer does not keep its object alive
  Fire(2000ms);
  EXPECT_EQ(fot::PendingCount(), 0u);
}

TEST_F(FireOnceTimersTest, TheCalledMethodMayArmANewTimer) {
  fot::AddTimer(target, 10, "Rearm");
  Fire(10ms);
  // The timer armed during the call waits for its own 10 ms and does not fire in the same pass.
  EXPECT_EQ(fot::PendingCount(), 1u);
  Fire(10ms);
  EXPECT_EQ(target->calls, (std::vector<std::string>{"Rearm", "DoWork"}));
}

TEST_F(FireOnceTimersTest, AFailingCallIsLoggedAndTheLoopGoesOn) {
  fot::AddTimer(target, 10, "Fail");
  // The error raised by the target must end in the log and not leave the message loop.
  EXPECT_NO_THROW(Fire(10ms));
  const std::string log = testsupport::ReadRunLog(base.path(), "BrivoServer");
  EXPECT_NE(log.find(" AddTimer, m_FireOnceTimers.Count:0, Thread:"), std::string::npos) << log;
  EXPECT_NE(log.find(", FOT:Target, CallName:Fail"), std::string::npos) << log;
  EXPECT_NE(log.find("; m_FireOnceTimers.Count:0, Thread:"), std::string::npos) << log;
  EXPECT_NE(log.find("Err_FunNameTimerProc\r\nErr_MoudleNameFireOnceTimers"), std::string::npos) << log;
}

}  // namespace
