// Window subclassing: the attachment registry, the dispatch order and
// answers of the watchers, restoring the previous procedure, and the logged
// failures.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/common_main.h"
#include "common/desktop/subclass_module.h"
#include "common/user.h"
#include "tests/desktop/fake_windows.h"
#include "tests/support/log_file.h"
#include "tests/support/recording_sink.h"
#include "tests/support/temp_dir.h"

namespace {

namespace sc = korm::modSubclass;
using desktoptest::FakeWindows;
using korm::EMsgResponse;

constexpr int32_t kWnd = 1234;
constexpr intptr_t kPreviousResult = 100;

std::vector<std::string> g_calls;

// The window's own procedure; it notes whether it still sat behind the
// dispatcher when a message reached it.
FakeWindows* g_windows = nullptr;
intptr_t OriginalProc(int32_t hwnd, int32_t msg, intptr_t, intptr_t) {
  const bool restored = g_windows->procs.at(hwnd) == &OriginalProc;
  g_calls.push_back("prev:" + std::to_string(msg) + (restored ? ":restored" : ""));
  return kPreviousResult;
}

class Watcher : public korm::ISubclass {
 public:
  Watcher(std::string name, EMsgResponse response, intptr_t result, int32_t rewriteTo = 0)
      : name_(std::move(name)), response_(response), result_(result), rewriteTo_(rewriteTo) {}
  intptr_t WindowProc(int32_t, int32_t msg, intptr_t, intptr_t) override {
    g_calls.push_back(name_ + ":" + std::to_string(msg));
    return result_;
  }
  EMsgResponse MsgResponse(int32_t& msg) override {
    g_calls.push_back("?" + name_);
    if (rewriteTo_) msg = rewriteTo_;
    return response_;
  }

 private:
  std::string name_;
  EMsgResponse response_;
  intptr_t result_;
  int32_t rewriteTo_;
};

class SubclassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_windows = &windows;
    windows.AddWindow(kWnd, &OriginalProc);
    korm::SetMessageSink(sink);
    ctx->Init(base.path(), "App", "");
    ctx->g_User = std::make_shared<korm::clsUser>();
  }
  void TearDown() override {
    korm::SetMessageSink(nullptr);
    ASSERT_EQ(sc::RegistrySize(), 0u) << "a test left attachments behind";
  }
  std::string Log() const { return testsupport::ReadRunLog(base.path(), "App"); }

  FakeWindows windows;
  testsupport::TempDir base;
  std::shared_ptr<testsupport::RecordingSink> sink = std::make_shared<testsupport::RecordingSink>();
  std::shared_ptr<korm::clsCommonMain> ctx = std::make_shared<korm::clsCommonMain>();
};

TEST_F(SubclassTest, OneReplacementPerWindowAndTheLastDetachRestores) {
  Watcher a("A", korm::emrConsume, 1);
  sc::AttachMessage(a, kWnd, 15);
  sc::AttachMessage(a, kWnd, 20);
  EXPECT_EQ(windows.replacements, 1);
  EXPECT_EQ(windows.procs[kWnd], &sc::WindowProc);
  EXPECT_EQ(sc::RegistryEntry("1234"), reinterpret_cast<intptr_t>(&OriginalProc));
  EXPECT_EQ(sc::RegistryEntry("C1234"), 2);
  EXPECT_EQ(sc::RegistryEntry("1234#15C"), 1);
  EXPECT_EQ(sc::RegistryEntry("1234#15#1"), reinterpret_cast<intptr_t>(&a));

  sc::DetachMessage(a, kWnd, 15);
  EXPECT_EQ(windows.procs[kWnd], &sc::WindowProc);
  EXPECT_EQ(sc::RegistryEntry("C1234"), 1);
  EXPECT_EQ(sc::RegistryEntry("1234#15C"), 0);

  sc::DetachMessage(a, kWnd, 20);
  EXPECT_EQ(windows.procs[kWnd], &OriginalProc);
  EXPECT_EQ(sc::RegistrySize(), 0u);
  EXPECT_EQ(Log(), "");
}

// Three watchers attached A, B, C: the walk runs C, B, A, and only A's answer
// decides when the window's own procedure runs.
TEST_F(SubclassTest, FirstAttachedWatcherDecidesWhereThePreviousProcedureRuns) {
  struct Case {
    EMsgResponse firstAnswer;
    std::vector<std::string> calls;
    intptr_t result;
  };
  const Case cases[] = {
      {korm::emrConsume, {"C:15", "B:15", "?A", "A:15", "?A"}, 1},
      {korm::emrPreprocess, {"C:15", "B:15", "?A", "prev:15", "A:15", "?A"}, 1},
      {korm::emrPostProcess, {"C:15", "B:15", "?A", "A:15", "?A", "prev:15"}, kPreviousResult},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.firstAnswer));
    Watcher a("A", c.firstAnswer, 1), b("B", korm::emrPostProcess, 2), w("C", korm::emrPreprocess, 3);
    for (Watcher* x : {&a, &b, &w}) sc::AttachMessage(*x, kWnd, 15);
    g_calls.clear();
    EXPECT_EQ(windows.Send(kWnd, 15), c.result);
    EXPECT_EQ(g_calls, c.calls);
    for (Watcher* x : {&a, &b, &w}) sc::DetachMessage(*x, kWnd, 15);
  }
}

TEST_F(SubclassTest, MessageRewrittenByTheFirstWatcherReachesTheRestOfTheDispatch) {
  Watcher a("A", korm::emrPreprocess, 1, 99);
  sc::AttachMessage(a, kWnd, 15);
  g_calls.clear();
  windows.Send(kWnd, 15);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"?A", "prev:99", "A:99", "?A"}));
  sc::DetachMessage(a, kWnd, 15);
}

TEST_F(SubclassTest, UnwatchedMessagePassesStraightThrough) {
  Watcher a("A", korm::emrConsume, 1);
  sc::AttachMessage(a, kWnd, 15);
  g_calls.clear();
  EXPECT_EQ(windows.Send(kWnd, 16), kPreviousResult);
  EXPECT_EQ(g_calls, std::vector<std::string>{"prev:16"});
  sc::DetachMessage(a, kWnd, 15);
}

TEST_F(SubclassTest, DetachingTheMiddleWatcherClosesTheGap) {
  Watcher a("A", korm::emrConsume, 1), b("B", korm::emrConsume, 2), c("C", korm::emrConsume, 3);
  for (Watcher* x : {&a, &b, &c}) sc::AttachMessage(*x, kWnd, 15);
  sc::DetachMessage(b, kWnd, 15);
  EXPECT_EQ(sc::RegistryEntry("1234#15C"), 2);
  EXPECT_EQ(sc::RegistryEntry("1234#15#1"), reinterpret_cast<intptr_t>(&a));
  EXPECT_EQ(sc::RegistryEntry("1234#15#2"), reinterpret_cast<intptr_t>(&c));
  EXPECT_EQ(sc::RegistryEntry("1234#15#3"), 0);
  EXPECT_EQ(sc::RegistryEntry("C1234"), 2);
  g_calls.clear();
  windows.Send(kWnd, 15);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"C:15", "?A", "A:15", "?A"}));
  sc::DetachMessage(a, kWnd, 15);
  sc::DetachMessage(c, kWnd, 15);
}

TEST_F(SubclassTest, DestroyUndoesTheSubclassingBeforeTheWindowSeesIt) {
  Watcher a("A", korm::emrConsume, 1);
  sc::AttachMessage(a, kWnd, 15);
  sc::AttachMessage(a, kWnd, 20);
  g_calls.clear();
  EXPECT_EQ(windows.Send(kWnd, korm::kMsgDestroy), kPreviousResult);
  EXPECT_EQ(g_calls, std::vector<std::string>{"prev:17:restored"});
  EXPECT_EQ(windows.procs[kWnd], &OriginalProc);
  // Nothing of the window stays to name a watcher that may be gone.
  EXPECT_EQ(sc::RegistrySize(), 0u);
}

// Each failure is logged with its text, shows a box, and leaves the
// registry as it was.
TEST_F(SubclassTest, FailuresAreLoggedAndChangeNothing) {
  constexpr int32_t kForeign = 555, kNoWindow = 777;
  windows.AddForeignWindow(kForeign);
  Watcher a("A", korm::emrConsume, 1);
  struct Case {
    const char* name;
    std::function<void()> act;
    const char* text;
    std::size_t registrySize;
  };
  const Case cases[] = {
      {"no window", [&] { sc::AttachMessage(a, kNoWindow, 15); }, "KormCommon.WindowProc: Invalid window", 0},
      {"other process", [&] { sc::AttachMessage(a, kForeign, 15); },
       "KormCommon.WindowProc: Can't modify external window", 0},
      {"refused", [&] {
         windows.refuse = true;
         sc::AttachMessage(a, kWnd, 15);
         windows.refuse = false;
       },
       "KormCommon.WindowProc: Can't subclass window", 0},
      {"twice", [&] {
         sc::AttachMessage(a, kWnd, 15);
         sc::AttachMessage(a, kWnd, 15);
       },
       "KormCommon.WindowProc: Message already handled by another class", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink->boxes.clear();
    c.act();
    EXPECT_NE(Log().find(c.text), std::string::npos) << Log();
    EXPECT_NE(Log().find("ErrRaise"), std::string::npos);
    EXPECT_NE(Log().find("modSubclass"), std::string::npos);
    ASSERT_EQ(sink->boxes.size(), 1u);
    EXPECT_NE(sink->boxes[0].prompt.find(c.text), std::string::npos);
    EXPECT_EQ(sc::RegistrySize(), c.registrySize);
  }
  EXPECT_EQ(sc::RegistryEntry("1234#15C"), 1);
  sc::DetachMessage(a, kWnd, 15);
}

TEST_F(SubclassTest, DetachingWhatWasNeverAttachedDoesNothing) {
  Watcher a("A", korm::emrConsume, 1), b("B", korm::emrConsume, 2);
  sc::AttachMessage(a, kWnd, 15);
  sc::DetachMessage(b, kWnd, 15);
  sc::DetachMessage(a, kWnd, 16);
  sc::DetachMessage(a, 4321, 15);
  EXPECT_EQ(sc::RegistryEntry("C1234"), 1);
  windows.Destroy(kWnd);
  sc::DetachMessage(a, kWnd, 15);  // the window is gone: silent, entries stay
  EXPECT_EQ(sc::RegistryEntry("C1234"), 1);
  EXPECT_EQ(Log(), "");
  windows.AddWindow(kWnd, &sc::WindowProc);
  sc::DetachMessage(a, kWnd, 15);
}

TEST(SubclassWithoutContextTest, LoggingFailsToTheCaller) {
  FakeWindows windows;
  korm::ISubclass watcher;
  std::thread([&] { EXPECT_THROW(korm::modSubclass::AttachMessage(watcher, 1, 15), com::ComError); }).join();
}

}  // namespace
