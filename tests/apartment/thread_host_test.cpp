// Objects created by ProgID on threads of their own, proxies to them, and
// what releasing them does.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <latch>
#include <memory>
#include <string>
#include <vector>

#include "platform/apartment/apartment_thread.h"
#include "platform/apartment/errors.h"
#include "platform/apartment/proxy.h"
#include "platform/apartment/scoped_apartment.h"
#include "platform/apartment/thread_host.h"
#include "platform/apartment/thread_id.h"
#include "platform/apartment/thread_start.h"
#include "tests/support/refused_threads.h"
#include "platform/com/class_registry.h"
#include "tests/apartment/apartment_fixture.h"

namespace {

using apt::CurrentThreadId;
using apt::Proxy;
using apt::ThreadHost;

// Where the probes tell the test about their lives.
struct ProbeRecord {
  std::atomic<int32_t> createdOn{0};
  std::atomic<int32_t> destroyedOn{0};
  std::atomic<int> alive{0};
  std::latch* busyEntered = nullptr;
  std::latch* busyRelease = nullptr;
};
ProbeRecord* g_record = nullptr;

class Probe : public com::Object {
 public:
  Probe() {
    g_record->createdOn = CurrentThreadId();
    ++g_record->alive;
  }
  ~Probe() override {
    g_record->destroyedOn = CurrentThreadId();
    --g_record->alive;
  }
  std::string TypeName() const override { return "Probe"; }
  int32_t ThreadId() const { return CurrentThreadId(); }
  int Busy() {
    g_record->busyEntered->count_down();
    g_record->busyRelease->wait();
    return 5;
  }
};

class Other : public com::Object {};

// A node of a report chain: the adapter reports to its worker, which relays
// to the controller; each hop adds its thread. While a node waits for its
// child, the child's report comes back into it.
class Node : public com::Object {
 public:
  virtual std::vector<int32_t> Report(std::vector<int32_t> path) {
    path.push_back(CurrentThreadId());
    return path;
  }
};

class Relay : public Node {
 public:
  void Init(Proxy parent) { parent_ = std::move(parent); }
  std::vector<int32_t> Report(std::vector<int32_t> path) override {
    path.push_back(CurrentThreadId());
    return parent_.Call<Node>([&](Node& n) { return n.Report(path); });
  }
  // depth 0 reports, others create a child on a thread of its own and pass the work on.
  std::vector<int32_t> Work(int depth) {
    if (depth == 0) {
      const int32_t here = CurrentThreadId();
      return parent_.Call<Node>([here](Node& n) { return n.Report({here}); });
    }
    child_ = std::make_shared<ThreadHost>();
    child_->Create("ApartmentTest.Relay");
    const Proxy self = Proxy::Of(shared_from_this());
    const Proxy child = child_->HostedObject();
    child.Call<Relay>([&](Relay& r) { r.Init(self); });
    return child.Call<Relay>([depth](Relay& r) { return r.Work(depth - 1); });
  }

 private:
  Proxy parent_;
  std::shared_ptr<ThreadHost> child_;
};

class ThreadHostTest : public apttest::ApartmentTest {
 protected:
  void SetUp() override {
    g_record = &record_;
    auto& registry = com::ClassRegistry::Instance();
    registry.Register("ApartmentTest.Probe", [] { return std::make_shared<Probe>(); });
    registry.Register("ApartmentTest.Relay", [] { return std::make_shared<Relay>(); });
    registry.Register("ApartmentTest.Nothing", [] { return com::ObjectRef(); });
  }
  void TearDown() override {
    ApartmentTest::TearDown();
    g_record = nullptr;
  }

  static int32_t NumberOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const com::ComError& e) {
      return e.Number();
    }
    return 0;
  }

  ProbeRecord record_;
};

TEST_F(ThreadHostTest, CreatesTheObjectOnAThreadOfItsOwn) {
  auto first = std::make_shared<ThreadHost>();
  auto second = std::make_shared<ThreadHost>();
  first->Create("apartmenttest.probe");  // ProgIDs compare without regard to case
  const int32_t firstCreatedOn = record_.createdOn;
  second->Create("ApartmentTest.Probe");
  const int32_t t1 = first->HostedObject().Call<Probe>([](Probe& p) { return p.ThreadId(); });
  const int32_t t2 = second->HostedObject().Call<Probe>([](Probe& p) { return p.ThreadId(); });
  EXPECT_EQ(t1, firstCreatedOn);
  EXPECT_NE(t1, CurrentThreadId());
  EXPECT_NE(t1, t2);
  EXPECT_EQ(first->TypeName(), "ThreadHost");
}

TEST_F(ThreadHostTest, ReleaseEndsTheObjectOnItsThreadAndLaterCallsFailAtOnce) {
  auto host = std::make_shared<ThreadHost>();
  host->Create("ApartmentTest.Probe");
  const Proxy kept = host->HostedObject();
  const int32_t objectThread = kept.Call<Probe>([](Probe& p) { return p.ThreadId(); });
  host.reset();
  EXPECT_EQ(NumberOf([&] { kept.Call<Probe>([](Probe& p) { return p.ThreadId(); }); }), apt::kErrDisconnected);
  ASSERT_TRUE(ThreadHost::JoinAll(std::chrono::seconds(20)));
  EXPECT_EQ(record_.alive, 0);
  EXPECT_EQ(record_.destroyedOn, objectThread);
}

TEST_F(ThreadHostTest, ReleaseWhileTheObjectIsBusyDoesNotWait) {
  std::latch entered(1);
  std::latch release(1);
  record_.busyEntered = &entered;
  record_.busyRelease = &release;
  auto host = std::make_shared<ThreadHost>();
  host->Create("ApartmentTest.Probe");
  const Proxy kept = host->HostedObject();

  int busyResult = 0;
  std::latch busyReturned(1);
  {
    apt::ApartmentThread caller;
    caller.apartment().Post([&] {
      busyResult = kept.Call<Probe>([](Probe& p) { return p.Busy(); });
      busyReturned.count_down();
    });
    entered.wait();

    host.reset();  // returns although the object's thread is held in Busy
    EXPECT_EQ(NumberOf([&] { kept.Call<Probe>([](Probe& p) { return p.ThreadId(); }); }), apt::kErrDisconnected);
    EXPECT_EQ(record_.alive, 1);

    release.count_down();
    busyReturned.wait();
  }
  EXPECT_EQ(busyResult, 5);  // the call in hand finished normally
  ASSERT_TRUE(ThreadHost::JoinAll(std::chrono::seconds(20)));
  EXPECT_EQ(record_.alive, 0);
}

TEST_F(ThreadHostTest, FailedCreationLeavesNoObjectAndNoThread) {
  ThreadHost host;
  EXPECT_EQ(NumberOf([&] { host.Create("ApartmentTest.NoSuchClass"); }), com::kErrCannotCreateObject);
  EXPECT_FALSE(host.HostedObject());
  EXPECT_EQ(NumberOf([&] { host.HostedObject().Call([](com::Object&) {}); }), com::kErrObjectNotSet);
  host.Create("ApartmentTest.Nothing");
  EXPECT_FALSE(host.HostedObject());
}

// A thread the system refuses: the creator hears why, the host keeps the
// object it had, and the next creation starts its thread.
TEST_F(ThreadHostTest, ACreationWhoseThreadCannotStartRaisesWhy) {
  ThreadHost host;
  host.Create("ApartmentTest.Probe");
  const Proxy kept = host.HostedObject();
  std::string said;
  try {
    const testsupport::RefusedThreads refused([] { return EAGAIN; });
    host.Create("ApartmentTest.Probe");
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.Number(), apt::kErrNoThread);
    said = e.Description();
  }
  EXPECT_EQ(said, "could not start a thread: Resource temporarily unavailable");
  EXPECT_TRUE(host.HostedObject().Is(kept));
  host.Create("ApartmentTest.Probe");
  EXPECT_FALSE(host.HostedObject().Is(kept));
}

TEST_F(ThreadHostTest, CallAsTheWrongTypeRaises438) {
  ThreadHost host;
  host.Create("ApartmentTest.Probe");
  EXPECT_EQ(NumberOf([&] { host.HostedObject().Call<Other>([](Other&) {}); }), com::kErrNoSuchMember);
  EXPECT_EQ(host.HostedObject().Call([](com::Object& o) { return o.TypeName(); }), "Probe");
}

TEST_F(ThreadHostTest, SecondCreateReplacesTheFirstObject) {
  ThreadHost host;
  host.Create("ApartmentTest.Probe");
  const Proxy old = host.HostedObject();
  const int32_t oldThread = old.Call<Probe>([](Probe& p) { return p.ThreadId(); });
  host.Create("ApartmentTest.Probe");
  EXPECT_NE(host.HostedObject().Call<Probe>([](Probe& p) { return p.ThreadId(); }), oldThread);
  EXPECT_FALSE(host.HostedObject().Is(old));
  EXPECT_EQ(NumberOf([&] { old.Call([](com::Object&) {}); }), apt::kErrDisconnected);
}

TEST_F(ThreadHostTest, ReportsTravelBackThroughTheWaitingChain) {
  apt::ScopedApartment main;
  auto controller = std::make_shared<Node>();
  const Proxy self = Proxy::Of(controller);
  EXPECT_TRUE(self.Is(Proxy::Of(controller)));
  ThreadHost worker;
  worker.Create("ApartmentTest.Relay");
  const Proxy w = worker.HostedObject();
  w.Call<Relay>([&](Relay& r) { r.Init(self); });
  const int32_t workerThread = w.Call<Relay>([](Relay& r) { return CurrentThreadId(); });
  // controller -> worker -> adapter; the adapter's report goes adapter ->
  // worker -> controller while both of them wait.
  const std::vector<int32_t> path = w.Call<Relay>([](Relay& r) { return r.Work(1); });
  ASSERT_EQ(path.size(), 3u);
  EXPECT_NE(path[0], workerThread);
  EXPECT_NE(path[0], CurrentThreadId());
  EXPECT_EQ(path[1], workerThread);
  EXPECT_EQ(path[2], CurrentThreadId());
}

TEST_F(ThreadHostTest, ProxiesNeedAnApartment) {
  EXPECT_EQ(NumberOf([] { Proxy::Of(std::make_shared<Other>()); }), com::kErrInvalidArgument);
  EXPECT_TRUE(Proxy().Is(Proxy()));
}

TEST_F(ThreadHostTest, DroppingTheLastProxyReleasesTheObjectOnItsThread) {
  apt::ApartmentThread home;
  Proxy proxy = home.apartment().Call([] { return Proxy::Of(std::make_shared<Probe>()); });
  EXPECT_EQ(record_.alive, 1);
  proxy = Proxy();
  home.apartment().Call([] {});  // the release was queued before this
  EXPECT_EQ(record_.alive, 0);
  EXPECT_EQ(record_.destroyedOn, home.apartment().ThreadId());
}

}  // namespace
