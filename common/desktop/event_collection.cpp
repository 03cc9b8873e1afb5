#include "common/desktop/event_collection.h"

#include <algorithm>

#include "common/desktop/event_sink.h"
#include "platform/com/change_type.h"
#include "platform/com/error.h"
#include "platform/text/utf16.h"

namespace korm {

namespace {

constexpr char kSource[] = "clsEventCollection";

std::shared_ptr<com::ConnectionPointContainer> ContainerOf(const com::ObjectRef& object) {
  if (!object) com::Raise(com::kErrObjectNotSet, kSource);
  auto container = std::dynamic_pointer_cast<com::ConnectionPointContainer>(object);
  if (!container) com::Raise(com::kErrTypeMismatch, kSource, "The object fires no events");
  return container;
}

// The declared types whose by-reference arguments take the handler's value.
bool WritesBack(com::VarType type) {
  switch (type) {
    case com::VarType::Integer:
    case com::VarType::Long:
    case com::VarType::Single:
    case com::VarType::Double:
    case com::VarType::Currency:
    case com::VarType::Date:
    case com::VarType::String:
    case com::VarType::Boolean:
    case com::VarType::Byte:
    case com::VarType::Empty:
    case com::VarType::Decimal:
      return true;
    default:
      return false;
  }
}

}  // namespace

clsEventCollection::~clsEventCollection() {
  // Clear would stop at the first failure; here every entry gets its chance.
  for (const auto& entry : entries_) {
    try {
      Disconnect(*entry);
    } catch (...) {
    }
  }
}

void clsEventCollection::Add(const com::ObjectRef& Item, const std::string& SourceIID, const com::Variant& Key) {
  const auto container = ContainerOf(Item);
  com::ConnectionPointRef point;
  if (!SourceIID.empty()) {
    point = container->FindConnectionPoint(com::InterfaceId::FromString(SourceIID));
  } else {
    const auto points = container->ConnectionPoints();
    if (points.empty() || !points.front()) com::Raise(com::kErrNoConnection, kSource, "The object has no connection point");
    point = points.front();
  }

  auto self = std::dynamic_pointer_cast<clsEventCollection>(weak_from_this().lock());
  if (!self) com::Raise(com::kErrInvalidArgument, kSource, "The collection must be shared-owned");
  auto entry = std::make_shared<clsObjectInfo>();
  const uint32_t cookie = point->Advise(CreateEventSinkObj(entry, self));

  const std::string key = Key.IsEmpty() ? std::string() : Key.ToString();
  const bool used = !key.empty() && std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) {
    return text::EqualsIgnoreCase(e->key_, key);
  });
  if (used) {
    point->Unadvise(cookie);
    com::Raise(com::kErrKeyExists, kSource);
  }
  entries_.push_back(entry);
  entry->key_ = key;
  entry->index_ = Count();
  entry->cookie_ = cookie;
  entry->object_ = Item;
  entry->iid_ = point->Iid();
}

void clsEventCollection::Clear() {
  std::size_t done = 0;
  try {
    for (; done < entries_.size(); ++done) Disconnect(*entries_[done]);
  } catch (...) {
    // The entries already disconnected go; the one that failed stays.
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(done));
    throw;
  }
  entries_.clear();
}

std::size_t clsEventCollection::PositionOf(const com::Variant& Key) const {
  if (Key.IsString()) {
    const std::string& key = *Key.Get<std::string>();
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) {
      return !e->key_.empty() && text::EqualsIgnoreCase(e->key_, key);
    });
    if (it == entries_.end()) com::Raise(com::kErrInvalidArgument, kSource);
    return static_cast<std::size_t>(it - entries_.begin());
  }
  const int32_t position = Key.ToInt32();
  if (position < 1 || position > Count()) com::Raise(com::kErrSubscriptOutOfRange, kSource);
  return static_cast<std::size_t>(position - 1);
}

std::shared_ptr<clsObjectInfo> clsEventCollection::Item(const com::Variant& Key) const { return entries_[PositionOf(Key)]; }

void clsEventCollection::Remove(const com::Variant& Key) {
  const std::size_t position = PositionOf(Key);
  Disconnect(*entries_[position]);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
}

void clsEventCollection::Disconnect(const clsObjectInfo& entry) {
  ContainerOf(entry.object_)->FindConnectionPoint(entry.iid_)->Unadvise(entry.cookie_);
}

std::string clsEventCollection::EventName(const clsObjectInfo& entry, int32_t dispId) const {
  if (!useDispId_) {
    try {
      std::string name = ContainerOf(entry.object_)->EventMemberName(entry.iid_, dispId);
      if (!name.empty()) return name;
    } catch (...) {
    }
  }
  return std::to_string(dispId);
}

void clsEventCollection::HandleSinkEvent(const std::shared_ptr<clsObjectInfo>& entry, int32_t dispId,
                                         std::vector<com::EventArgument>& args) noexcept {
  // Nothing that happens here reaches the firing object.
  std::shared_ptr<clsParameters> parameters;
  try {
    parameters = std::make_shared<clsParameters>(args);
    auto info = std::make_shared<clsEventInfo>(EventName(*entry, dispId), parameters);
    if (handler_) handler_(entry, info);
  } catch (...) {
  }
  if (!parameters) return;
  // Last argument first; a value that does not convert ends the write-back.
  try {
    for (std::size_t k = args.size(); k-- > 0;) {
      com::EventArgument& arg = args[k];
      if (!arg.IsByRef() || !WritesBack(arg.type)) continue;
      *arg.ref = com::ChangeType(parameters->Item(static_cast<int32_t>(k + 1)), arg.type);
    }
  } catch (...) {
  }
  try {
    parameters->DetachReferences();
  } catch (...) {
  }
}

}  // namespace korm
