#pragma once
// The Google Patents result-list walk: a result page ("tbm=pts" in its
// address) stores each result by the publication number of its link.

#include "adapters/frame/list_walk.h"

namespace brivo::adapters {

// The dispatcher GetIPList: walks a result page, leaves any other alone.
void WalkGoogleResults(WalkPacing& pacing);

}  // namespace brivo::adapters
