#pragma once
// The CPRS result-list walk: the hits of the result page the host shows,
// each stored by its application number with its detail-page query string
// as the case's URL, then the paced click on "下一页".

#include "adapters/frame/list_walk.h"

namespace brivo::adapters::cprs {

void GetIPList_ResultList(WalkPacing& pacing);

}  // namespace brivo::adapters::cprs
