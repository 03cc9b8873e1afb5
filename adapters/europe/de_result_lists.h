#pragma once
// The result lists the host shows for the two German sites: the register's
// hit table and the document search's result basket, walked page by page.

#include "adapters/frame/list_walk.h"

namespace brivo::adapters::de {

void WalkRegisterList(WalkPacing& pacing);
void WalkSearchList(WalkPacing& pacing);

}  // namespace brivo::adapters::de
