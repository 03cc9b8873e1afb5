#pragma once
// The EPO search results the host's browser shows: each hit stored as a case.

#include "adapters/frame/list_walk.h"

namespace brivo::adapters::epo {

// GetIPList: the hits of the page shown, then the paced click on its
// next-page link when asked.
void WalkResults(WalkPacing& pacing);

}  // namespace brivo::adapters::epo
