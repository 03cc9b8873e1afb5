#pragma once
// The patent search system's result list shown in the host's browser: one
// case per hidden "nrdAnHidden" input, its site keys as the case URL.

#include "adapters/frame/list_walk.h"

namespace brivo::adapters::pss {

// GetIPList_ResultList.
void WalkResultList(WalkPacing& pacing);

}  // namespace brivo::adapters::pss
