#pragma once
// The WIPO list walks: a result list shown in the host's browser, paged by
// its page box, or the detail page of one application.

#include <string>

#include "adapters/frame/list_walk.h"

namespace brivo::adapters::wipo {

// GetIPList: a location holding "/detail.jsf" is a detail page, anything
// else a result list.
void WalkPage(WalkPacing& resultListPacing);

// The docId parameter of a link ("docId=(.*?)&"); empty when it has none.
std::string DocIdOf(const std::string& link);

}  // namespace brivo::adapters::wipo
