#pragma once
// What a download checks of its cases' sites before the engine gets them,
// said as case add says it: an address field the site's adapter needs that
// is empty, an address field or an address setting of the site that is no
// address, a login the site's own login step needs that is not stored.

#include <cstdint>
#include <string>
#include <vector>

#include "dal/helper/db_helper.h"
#include "host/download_run.h"

namespace brivo::host {

// Why no case of site can download now, in one line; empty when nothing keeps them.
// helper is the default database's.
std::string SiteRunProblem(korm::dal::clsDBHelper& helper, int32_t site);

// The cases whose site has a problem end in error with it as their error
// text (the summary and brivo cases show it) and are left out; returns the
// others. Through the engine's data access on the calling thread.
std::vector<Selected> LeaveOutUnrunnable(const std::vector<Selected>& cases);

}  // namespace brivo::host
