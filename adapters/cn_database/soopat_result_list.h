#pragma once
// SooPAT's result page: the headings of its listed cases stored through the
// duplicate rule, and the click on its pager's next link.

#include "adapters/frame/list_walk.h"

namespace brivo::adapters::soopat {

void WalkResultPage(WalkPacing& pacing);

}  // namespace brivo::adapters::soopat
