#pragma once
// The list walks of the Canadian patents database: one case's summary page
// or a page of search results shown in the host's browser, each case stored
// with its summary page as the case address.

#include "adapters/frame/list_walk.h"

namespace brivo::adapters {

// The dispatcher GetIPList: an address holding "summary.html?" is a
// summary page, anything else a results page.
void WalkCaCpd(WalkPacing& pacing);

}  // namespace brivo::adapters
