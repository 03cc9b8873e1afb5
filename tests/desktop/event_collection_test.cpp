#include "common/desktop/event_collection.h"

#include <gtest/gtest.h>

#include "tests/support/com_error.h"

namespace {

using com::EventArgument;
using com::Variant;
using com::VarType;
using korm::clsEventCollection;
using korm::clsEventInfo;
using korm::clsObjectInfo;

constexpr char kProgressIid[] = "{3A1F0C2E-5B7D-4E21-9A0B-112233445566}";
constexpr char kStateIid[] = "{7C3E9D10-0000-4000-8000-00AA00BB00CC}";

// An object with two event interfaces, as a host control would have.
class Source : public com::Object, public com::ConnectionPointContainer {
 public:
  Source()
      : progress_(std::make_shared<com::ConnectionPoint>(com::InterfaceId::FromString(kProgressIid),
                                                         std::vector<com::ConnectionPoint::Member>{{1, "Changed"}, {2, "Done"}})),
        state_(std::make_shared<com::ConnectionPoint>(com::InterfaceId::FromString(kStateIid),
                                                      std::vector<com::ConnectionPoint::Member>{{7, "Moved"}})) {}

  std::vector<com::ConnectionPointRef> ConnectionPoints() const override {
    if (hideState_) return {progress_};
    return {progress_, state_};
  }
  std::string EventMemberName(const com::InterfaceId& iid, int32_t dispId) const override {
    return typeInfo_ ? ConnectionPointContainer::EventMemberName(iid, dispId) : std::string();
  }

  com::ConnectionPoint& Progress() { return *progress_; }
  com::ConnectionPoint& State() { return *state_; }
  bool typeInfo_ = true;
  bool hideState_ = false;  // the object no longer offers its second interface

 private:
  com::ConnectionPointRef progress_;
  com::ConnectionPointRef state_;
};

struct Seen {
  std::string key;
  std::string name;
  std::vector<Variant> args;
};

struct Fixture {
  std::shared_ptr<clsEventCollection> events = std::make_shared<clsEventCollection>();
  std::shared_ptr<Source> source = std::make_shared<Source>();
  std::vector<Seen> seen;

  Fixture() {
    events->OnHandleEvent([this](const std::shared_ptr<clsObjectInfo>& obj, const std::shared_ptr<clsEventInfo>& info) {
      Seen s{obj->Key(), info->Name(), {}};
      for (int32_t i = 1; i <= info->Parameters()->Count(); ++i) s.args.push_back(info->Parameters()->Item(i));
      seen.push_back(std::move(s));
    });
  }
  void Fire(const char* name, std::vector<EventArgument> args = {}) { source->Progress().Fire(name, args); }
};

TEST(EventCollection, EventRaisedByNameReachesHandlerWithNameOrDispId) {
  struct Case {
    bool useDispId;
    bool typeInfo;
    const char* expected;
  } cases[] = {{true, true, "2"}, {false, true, "Done"}, {false, false, "2"}};
  for (const auto& c : cases) {
    Fixture f;
    f.source->typeInfo_ = c.typeInfo;
    EXPECT_TRUE(f.events->UseDISPID());
    f.events->UseDISPID(c.useDispId);
    f.events->Add(f.source, kProgressIid, "grid");
    f.Fire("done", {EventArgument::ByVal(Variant(int32_t{4})), EventArgument::ByVal(Variant("x"))});
    ASSERT_EQ(f.seen.size(), 1u);
    EXPECT_EQ(f.seen[0].name, c.expected);
    EXPECT_EQ(f.seen[0].key, "grid");
    EXPECT_EQ(f.seen[0].args, (std::vector<Variant>{Variant(int32_t{4}), Variant("x")}));
  }
}

TEST(EventCollection, EmptyInterfaceTakesFirstConnectionPoint) {
  Fixture f;
  f.events->Add(f.source, "", "a");
  std::vector<EventArgument> none;
  f.source->State().Fire("Moved", none);
  EXPECT_TRUE(f.seen.empty());
  f.Fire("Changed");
  ASSERT_EQ(f.seen.size(), 1u);
  EXPECT_TRUE(f.seen[0].args.empty());
}

TEST(EventCollection, AddFailuresLeaveNoConnection) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> add;
    int error;
  } cases[] = {
      {"duplicate key, other case", [](Fixture& f) { f.events->Add(f.source, kProgressIid, "GRID"); }, com::kErrKeyExists},
      {"not an interface id", [](Fixture& f) { f.events->Add(f.source, "{nonsense}", "b"); }, com::kErrInvalidArgument},
      {"interface not fired",
       [](Fixture& f) { f.events->Add(f.source, "{00000000-0000-0000-0000-000000000001}", "b"); }, com::kErrNoConnection},
      {"object without events", [](Fixture& f) { f.events->Add(std::make_shared<com::Object>(), "", "b"); },
       com::kErrTypeMismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.events->Add(f.source, kProgressIid, "grid");
    EXPECT_EQ(testsupport::ErrorNumberOf([&] { c.add(f); }), c.error);
    EXPECT_EQ(f.events->Count(), 1);
    EXPECT_EQ(f.source->Progress().SinkCount(), 1u);
    f.Fire("Changed");
    EXPECT_EQ(f.seen.size(), 1u);
  }
}

TEST(EventCollection, RemovedAndClearedEntriesReceiveNothing) {
  Fixture f;
  auto second = std::make_shared<Source>();
  f.events->Add(f.source, kProgressIid, "one");
  f.events->Add(second, kProgressIid, "two");
  f.events->Add(second, kStateIid, "three");
  EXPECT_EQ(f.events->Item("three")->Index(), 3);
  EXPECT_EQ(f.events->Item(Variant(int32_t{2}))->Key(), "two");

  f.events->Remove("one");
  f.Fire("Changed");
  EXPECT_TRUE(f.seen.empty());
  EXPECT_EQ(f.source->Progress().SinkCount(), 0u);
  EXPECT_EQ(f.events->Item("three")->Index(), 3);  // not renumbered
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { f.events->Item("one"); }), com::kErrInvalidArgument);
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { f.events->Item(Variant(int32_t{3})); }), com::kErrSubscriptOutOfRange);

  f.events->Clear();
  EXPECT_EQ(f.events->Count(), 0);
  EXPECT_EQ(second->Progress().SinkCount(), 0u);
  EXPECT_EQ(second->State().SinkCount(), 0u);
}

TEST(EventCollection, ClearStopsAtFailedDisconnectionAndDropsThoseDone) {
  Fixture f;
  auto second = std::make_shared<Source>();
  f.events->Add(f.source, kProgressIid, "one");
  f.events->Add(second, kProgressIid, "two");
  f.events->Add(f.source, kStateIid, "three");
  // The second object lets go of the connection behind the collection's back.
  second->Progress().Unadvise(1);
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { f.events->Clear(); }), com::kErrNoConnection);
  EXPECT_EQ(f.events->Count(), 2);
  EXPECT_EQ(f.events->Item(Variant(int32_t{1}))->Key(), "two");
  EXPECT_EQ(f.source->Progress().SinkCount(), 0u);
  EXPECT_EQ(f.source->State().SinkCount(), 1u);
}

TEST(EventCollection, EndedCollectionDisconnectsAndStraySinkCallsNothing) {
  auto source = std::make_shared<Source>();
  int calls = 0;
  {
    auto events = std::make_shared<clsEventCollection>();
    events->OnHandleEvent([&](const auto&, const auto&) { ++calls; });
    events->Add(source, kProgressIid, "a");
    events->Add(source, kStateIid, "b");
    // The collection cannot disconnect from a point the object stopped offering.
    source->hideState_ = true;
    EXPECT_EQ(testsupport::ErrorNumberOf([&] { events->Remove("b"); }), com::kErrNoConnection);
    EXPECT_EQ(events->Count(), 2);
  }
  EXPECT_EQ(source->Progress().SinkCount(), 0u);
  EXPECT_EQ(source->State().SinkCount(), 1u);
  std::vector<EventArgument> none;
  source->State().Fire("Moved", none);
  EXPECT_EQ(calls, 0);
}

TEST(EventCollection, ByReferenceArgumentsAreWrittenBack) {
  struct Case {
    const char* name;
    VarType type;
    Variant before;
    Variant assigned;
    Variant after;
  } cases[] = {
      {"long", VarType::Long, Variant(int32_t{1}), Variant("5"), Variant(int32_t{5})},
      {"text", VarType::String, Variant("old"), Variant("abc"), Variant("abc")},
      {"integer", VarType::Integer, Variant(int16_t{1}), Variant(2.5), Variant(int16_t{2})},
      {"boolean", VarType::Boolean, Variant(false), Variant(int32_t{-1}), Variant(true)},
      {"variant", VarType::Empty, Variant(int32_t{1}), Variant("any"), Variant("any")},
      {"not a number", VarType::Long, Variant(int32_t{1}), Variant("abc"), Variant(int32_t{1})},
      {"out of range", VarType::Byte, Variant(uint8_t{1}), Variant(int32_t{300}), Variant(uint8_t{1})},
      {"object, not written", VarType::Object, Variant(int32_t{1}), Variant(int32_t{9}), Variant(int32_t{1})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.events->OnHandleEvent([&](const auto&, const std::shared_ptr<clsEventInfo>& info) {
      EXPECT_EQ(info->Parameters()->Item(1), c.before);  // reads through to the source
      info->Parameters()->Item(1, c.assigned);
      info->Parameters()->Item(2, c.assigned);
    });
    f.events->Add(f.source, kProgressIid, "a");
    Variant storage = c.before;
    std::vector<EventArgument> args{EventArgument::ByRef(storage, c.type), EventArgument::ByVal(Variant(int32_t{7}))};
    f.source->Progress().Fire("Changed", args);
    EXPECT_EQ(storage, c.after);
    EXPECT_EQ(args[1].value, Variant(int32_t{7}));
  }
}

TEST(EventCollection, WriteBackStopsAtFailedConversionFromLastArgument) {
  Fixture f;
  std::shared_ptr<korm::clsParameters> kept;
  f.events->OnHandleEvent([&](const auto&, const std::shared_ptr<clsEventInfo>& info) {
    kept = info->Parameters();
    for (int32_t i = 1; i <= 3; ++i) info->Parameters()->Item(i, Variant(i == 2 ? "bad" : "8"));
  });
  f.events->Add(f.source, kProgressIid, "a");
  Variant first(int32_t{1}), second(int32_t{1}), third(int32_t{1});
  std::vector<EventArgument> args{EventArgument::ByRef(first, VarType::Long), EventArgument::ByRef(second, VarType::Long),
                                  EventArgument::ByRef(third, VarType::Long)};
  f.source->Progress().Fire("Changed", args);
  EXPECT_EQ(third, Variant(int32_t{8}));
  EXPECT_EQ(second, Variant(int32_t{1}));
  EXPECT_EQ(first, Variant(int32_t{1}));
  // A list kept past the event holds values, not the source's storage.
  f.events->OnHandleEvent([&](const auto&, const std::shared_ptr<clsEventInfo>& info) { kept = info->Parameters(); });
  {
    Variant gone("short-lived");
    std::vector<EventArgument> later{EventArgument::ByRef(gone, VarType::String)};
    f.source->Progress().Fire("Changed", later);
  }
  EXPECT_EQ(kept->Item(1), Variant("short-lived"));
}

TEST(EventCollection, HandlerFailureDoesNotReachSource) {
  Fixture f;
  f.events->OnHandleEvent([](const auto&, const auto&) { com::Raise(5); });
  f.events->Add(f.source, kProgressIid, "a");
  EXPECT_NO_THROW(f.Fire("Changed"));
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { f.Fire("NoSuchEvent"); }), com::kErrNoSuchMember);
}

}  // namespace
