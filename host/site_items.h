#pragma once
// The work items each site of a download offers, read from its adapter
// class's row, and the check that a selection of items gives every site of
// the run something to do.

#include <cstdint>
#include <optional>
#include <vector>

#include "host/download_run.h"

namespace brivo::host {

// The work bits the site's adapter offers; nullopt when the site has no
// adapter that tells.
std::optional<int32_t> SiteWorkItems(int32_t site);

// A usage error, naming the items the site offers, when workType holds none
// of them for the site of a case: its cases would end without any work.
void CheckItemsForSites(const std::vector<Selected>& cases, int32_t workType);

}  // namespace brivo::host
