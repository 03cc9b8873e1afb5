#pragma once
// The CNIPR result-list walks: the plain result page of a search and the
// navigation page, whose list lies in its frame "navPage". Each row becomes
// a case whose URL is the platform's search body for its one number.

#include "adapters/frame/list_walk.h"

namespace brivo::adapters::cnipr {

// Chooses the walker by the browser's address ("pages!nav.action": the
// navigation page); each keeps its own pacing.
void GetIPList(WalkPacing& resultListPacing, WalkPacing& navListPacing);

// The search form's inputs as a form body, with the paging inputs set back
// to the first record and without the form's own condition.
std::string GetFormQuery(const html::Node& form);

}  // namespace brivo::adapters::cnipr
