#pragma once
// The PatentLens result-list walk: the table "resultsTable", whose header
// row names the number and title columns by their class.

#include "adapters/frame/list_walk.h"

namespace brivo::adapters {

void WalkPatentLensResults(WalkPacing& pacing);

}  // namespace brivo::adapters
