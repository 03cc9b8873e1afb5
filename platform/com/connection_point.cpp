#include "platform/com/connection_point.h"

#include <algorithm>

#include "platform/com/error.h"
#include "platform/text/utf16.h"

namespace com {

uint32_t ConnectionPoint::Advise(std::shared_ptr<EventSink> sink) {
  if (!sink) Raise(kErrInvalidArgument, "ConnectionPoint.Advise", "No sink");
  const uint32_t cookie = nextCookie_++;
  sinks_.emplace_back(cookie, std::move(sink));
  return cookie;
}

void ConnectionPoint::Unadvise(uint32_t cookie) {
  const auto it = std::find_if(sinks_.begin(), sinks_.end(), [&](const auto& s) { return s.first == cookie; });
  if (it == sinks_.end()) {
    Raise(kErrNoConnection, "ConnectionPoint.Unadvise", "No connection with cookie " + std::to_string(cookie));
  }
  sinks_.erase(it);
}

void ConnectionPoint::Fire(std::string_view name, std::vector<EventArgument>& args) {
  const auto it = std::find_if(members_.begin(), members_.end(),
                               [&](const Member& m) { return text::EqualsIgnoreCase(m.name, name); });
  if (it == members_.end()) {
    Raise(kErrNoSuchMember, "ConnectionPoint.Fire", RuntimeErrorText(kErrNoSuchMember) + ": '" + std::string(name) + "'");
  }
  Fire(it->dispId, args);
}

void ConnectionPoint::Fire(int32_t dispId, std::vector<EventArgument>& args) {
  // A copy, so a receiver may disconnect itself or others from its handler.
  const auto round = sinks_;
  for (const auto& [cookie, sink] : round) sink->Invoke(dispId, args);
}

ConnectionPointRef ConnectionPointContainer::FindConnectionPoint(const InterfaceId& iid) const {
  for (auto& point : ConnectionPoints()) {
    if (point && point->Iid() == iid) return point;
  }
  Raise(kErrNoConnection, "ConnectionPointContainer", "The object has no connection point " + iid.ToString());
}

std::string ConnectionPointContainer::EventMemberName(const InterfaceId& iid, int32_t dispId) const {
  for (const auto& point : ConnectionPoints()) {
    if (!point || !(point->Iid() == iid)) continue;
    for (const auto& m : point->Members()) {
      if (m.dispId == dispId) return m.name;
    }
  }
  return {};
}

}  // namespace com
