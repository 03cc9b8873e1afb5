#pragma once
// The sink that clsEventCollection connects to an object's event interface:
// it passes every event to the collection, and answers the firing object
// the same whatever the handler does.

#include <memory>

#include "platform/com/connection_point.h"

namespace korm {

class clsEventCollection;
class clsObjectInfo;

// Holds no strong reference on the entry or the collection: once either has
// ended, events reach nobody. Raises 7 (out of memory) when the sink cannot
// be allocated.
std::shared_ptr<com::EventSink> CreateEventSinkObj(const std::weak_ptr<clsObjectInfo>& entry,
                                                   const std::weak_ptr<clsEventCollection>& collection);

}  // namespace korm
