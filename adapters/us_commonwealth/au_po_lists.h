#pragma once
// The list walks of the Australian office search: a search result page or
// the details page of one application shown in the host's browser, each
// application stored with its details page as the case address.

#include "adapters/frame/list_walk.h"

namespace brivo::adapters {

// The dispatcher GetIPList: ">Search Results<" in the page is a result
// list, else ">Application Details<" a details page; anything else is left.
void WalkAuPo(WalkPacing& pacing);

}  // namespace brivo::adapters
