#pragma once
// The list walks of the Indian office search: its result grid, each listed
// application stored under its application number, paged on through the
// grid's pager; its detail page takes no case.

#include "adapters/frame/list_walk.h"

namespace brivo::adapters::inpo {

// The dispatcher GetIPList: a page with the record count is a result grid,
// one with the details heading a detail page, any other is left alone.
void WalkPage(WalkPacing& pacing);

}  // namespace brivo::adapters::inpo
