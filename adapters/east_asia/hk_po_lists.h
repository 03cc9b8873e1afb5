#pragma once
// The Hong Kong register's pages in the host's browser: its search results
// and a single record, both inside the "main" element of the third frame.

#include "adapters/frame/list_walk.h"

namespace brivo::adapters::hkpo {

void WalkPage(WalkPacing& pacing);

}  // namespace brivo::adapters::hkpo
