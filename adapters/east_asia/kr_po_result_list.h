#pragma once
// The Korean office's result list in the host's browser.

#include "adapters/frame/list_walk.h"

namespace brivo::adapters::krpo {

void WalkResultList(WalkPacing& pacing);

}  // namespace brivo::adapters::krpo
