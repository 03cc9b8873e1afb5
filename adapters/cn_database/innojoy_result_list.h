#pragma once
// The InnoJoy result list the host's browser shows: each row stored as a case.

#include "adapters/frame/list_walk.h"

namespace brivo::adapters::innojoy {

// GetIPList_ResultList: after the site's fixed pause, the rows of the page
// shown, then the paced click on its next-page control when asked.
void WalkResultList(WalkPacing& pacing);

}  // namespace brivo::adapters::innojoy
