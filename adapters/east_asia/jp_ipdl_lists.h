#pragma once
// The Japanese office's lists in the host's browser: the PAJ result list
// (paged) and the three FI/F-term result lists (one page each).

#include "adapters/frame/list_walk.h"

namespace brivo::adapters::jpipdl {

void WalkPage(WalkPacing& pacing);

}  // namespace brivo::adapters::jpipdl
