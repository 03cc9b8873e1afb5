#pragma once
// The result list of the Chinese office's search, walked in the host's
// browser.

#include "adapters/frame/list_walk.h"

namespace brivo::adapters {

// GetIPList: the cases of the page shown, then the paced next-page click.
void WalkSipoResultList(WalkPacing& pacing);

}  // namespace brivo::adapters
