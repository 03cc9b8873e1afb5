#pragma once
// The Taiwan office's pages in the host's browser: a result list or a
// single detail page.

#include "adapters/east_asia/tw_po_profile.h"
#include "adapters/frame/list_walk.h"

namespace brivo::adapters::twpo {

void WalkPage(const Profile& profile, WalkPacing& pacing);

}  // namespace brivo::adapters::twpo
