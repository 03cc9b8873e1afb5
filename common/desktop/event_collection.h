#pragma once
// clsEventCollection: receives the events of objects whose event interface
// the host was not built against. Each added object gets a small sink on its
// connection point; every event it fires is raised again as HandleEvent with
// the entry that fired and the event's name and arguments, and by-reference
// arguments the handler changed are written back to the firing object.
//
// Create it with std::make_shared: its sinks reach it through a weak
// reference, so a sink that outlives it (its disconnection failed) calls
// nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/desktop/event_info.h"
#include "platform/com/connection_point.h"
#include "platform/com/object.h"

namespace korm {

class clsEventCollection;

// One connected object.
class clsObjectInfo : public com::Object {
 public:
  std::string TypeName() const override { return "clsObjectInfo"; }

  const std::string& Key() const { return key_; }
  const com::ObjectRef& Object() const { return object_; }
  // The number of entries right after this one was added; never renumbered.
  int32_t Index() const { return index_; }

 private:
  friend class clsEventCollection;
  std::string key_;
  com::ObjectRef object_;
  int32_t index_ = 0;
  com::InterfaceId iid_;
  uint32_t cookie_ = 0;
};

class clsEventCollection : public com::Object {
 public:
  using HandleEventHandler =
      std::function<void(const std::shared_ptr<clsObjectInfo>& ObjInf, const std::shared_ptr<clsEventInfo>& EventInfo)>;

  clsEventCollection() = default;
  // Disconnects every entry it still can.
  ~clsEventCollection() override;
  clsEventCollection(const clsEventCollection&) = delete;
  clsEventCollection& operator=(const clsEventCollection&) = delete;

  std::string TypeName() const override { return "clsEventCollection"; }

  // True: an event's name is its dispatch ID in decimal.
  bool UseDISPID() const { return useDispId_; }
  void UseDISPID(bool value) { useDispId_ = value; }

  // The handler of the collection's one event.
  void OnHandleEvent(HandleEventHandler handler) { handler_ = std::move(handler); }

  // Connects Item's event interface SourceIID ("{...}"; empty: its first
  // connection point) and adds it under Key (empty: an entry without key).
  // Errors: 13 for an object that fires no events, 5 for a SourceIID that is
  // no identifier, the connection error for an interface the object does not
  // fire, 457 for a key in use (the new connection is undone first).
  void Add(const com::ObjectRef& Item, const std::string& SourceIID = {}, const com::Variant& Key = {});
  // Disconnects every entry in order, then empties the collection; stops at
  // (and keeps) an entry whose disconnection fails, raising its error.
  void Clear();
  int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
  // A text is a key (compared without regard to case), a number a position
  // from 1. Errors: 5 for an unknown key, 9 for a position outside 1..Count.
  std::shared_ptr<clsObjectInfo> Item(const com::Variant& Key) const;
  void Remove(const com::Variant& Key);

  using const_iterator = std::vector<std::shared_ptr<clsObjectInfo>>::const_iterator;
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

  // Called by an entry's sink for each event the entry's object fires.
  void HandleSinkEvent(const std::shared_ptr<clsObjectInfo>& entry, int32_t dispId,
                       std::vector<com::EventArgument>& args) noexcept;

 private:
  std::size_t PositionOf(const com::Variant& Key) const;
  static void Disconnect(const clsObjectInfo& entry);
  std::string EventName(const clsObjectInfo& entry, int32_t dispId) const;

  bool useDispId_ = true;
  HandleEventHandler handler_;
  std::vector<std::shared_ptr<clsObjectInfo>> entries_;
};

}  // namespace korm
