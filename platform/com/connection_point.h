#pragma once
// Outgoing events of an object: the object keeps one connection point per
// event interface, receivers advise a sink on it, and the object fires its
// events by name (or dispatch ID) to every sink connected at that moment.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/interface_id.h"
#include "platform/com/variant.h"

namespace com {

// Failure numbers of the connection services.
inline constexpr int32_t kErrNoConnection = static_cast<int32_t>(0x80040200u);  // no such point or cookie

// One argument of a fired event. A by-reference argument points at the
// firing object's own storage, which a receiver may write back through;
// `type` is the declared type of that storage (Empty: a Variant argument).
struct EventArgument {
  Variant value;
  Variant* ref = nullptr;
  VarType type = VarType::Empty;

  static EventArgument ByVal(Variant v) { return EventArgument{std::move(v), nullptr, VarType::Empty}; }
  static EventArgument ByRef(Variant& storage, VarType declared) { return EventArgument{{}, &storage, declared}; }
  bool IsByRef() const { return ref != nullptr; }
  const Variant& Value() const { return ref ? *ref : value; }
};

// Receives the events of one interface. Arguments come in declared order.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void Invoke(int32_t dispId, std::vector<EventArgument>& args) = 0;
};

class ConnectionPoint {
 public:
  struct Member {
    int32_t dispId = 0;
    std::string name;
  };

  ConnectionPoint(InterfaceId iid, std::vector<Member> members) : iid_(iid), members_(std::move(members)) {}

  const InterfaceId& Iid() const { return iid_; }
  const std::vector<Member>& Members() const { return members_; }
  std::size_t SinkCount() const { return sinks_.size(); }

  // Connects a sink; the cookie (from 1) names the connection.
  uint32_t Advise(std::shared_ptr<EventSink> sink);
  // Raises kErrNoConnection for a cookie that names no connection.
  void Unadvise(uint32_t cookie);

  // Fires an event to the sinks connected when it starts; a sink that
  // connects or disconnects meanwhile does not change this round. By name
  // raises 438 for a name the interface does not have (names compare
  // without regard to case).
  void Fire(std::string_view name, std::vector<EventArgument>& args);
  void Fire(int32_t dispId, std::vector<EventArgument>& args);

 private:
  InterfaceId iid_;
  std::vector<Member> members_;
  std::vector<std::pair<uint32_t, std::shared_ptr<EventSink>>> sinks_;
  uint32_t nextCookie_ = 1;
};

using ConnectionPointRef = std::shared_ptr<ConnectionPoint>;

// Mixed into an object that fires events.
class ConnectionPointContainer {
 public:
  virtual ~ConnectionPointContainer() = default;

  // In the object's own order.
  virtual std::vector<ConnectionPointRef> ConnectionPoints() const = 0;
  // Raises kErrNoConnection when the object has no point for that interface.
  ConnectionPointRef FindConnectionPoint(const InterfaceId& iid) const;
  // The name of an event as the object's type information gives it; empty
  // when the object offers none. By default the connection point's table.
  virtual std::string EventMemberName(const InterfaceId& iid, int32_t dispId) const;
};

}  // namespace com
