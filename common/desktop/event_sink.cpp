#include "common/desktop/event_sink.h"

#include <new>

#include "common/desktop/event_collection.h"
#include "platform/com/error.h"

namespace korm {

namespace {

class CollectionSink : public com::EventSink {
 public:
  CollectionSink(std::weak_ptr<clsObjectInfo> entry, std::weak_ptr<clsEventCollection> collection)
      : entry_(std::move(entry)), collection_(std::move(collection)) {}

  void Invoke(int32_t dispId, std::vector<com::EventArgument>& args) override {
    const auto collection = collection_.lock();
    const auto entry = entry_.lock();
    if (collection && entry) collection->HandleSinkEvent(entry, dispId, args);
  }

 private:
  std::weak_ptr<clsObjectInfo> entry_;
  std::weak_ptr<clsEventCollection> collection_;
};

}  // namespace

std::shared_ptr<com::EventSink> CreateEventSinkObj(const std::weak_ptr<clsObjectInfo>& entry,
                                                   const std::weak_ptr<clsEventCollection>& collection) {
  try {
    return std::make_shared<CollectionSink>(entry, collection);
  } catch (const std::bad_alloc&) {
    com::Raise(7, "CreateEventSinkObj");
  }
}

}  // namespace korm
