#pragma once
// The older CNIPR platform's result list, shown in frames inside frames:
// its rows stored as cases that keep their stored request, and the click on
// the next page in the enclosing frame.

#include "adapters/frame/list_walk.h"

namespace brivo::adapters::cniprv1 {

void WalkResultPage(WalkPacing& pacing);

}  // namespace brivo::adapters::cniprv1
