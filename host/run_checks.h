#pragma once
// What a download checks of its cases' sites before the engine gets them,
// said as case add says it: an address field the site's adapter needs that
// is empty, an address field or an address setting of the site that is no
// address, a login the site's own login step needs that is not stored.

#include <cstdint>
#include <string>
#include <vector>

#include "host/data_session.h"
#include "host/download_run.h"

namespace brivo::host {

// Why no case of site can download now, in one line; empty when nothing keeps them.
std::string SiteRunProblem(DataSession& session, int32_t site);

// The cases whose site has a problem end in error with it as their error
// text (the summary and brivo cases show it) and are left out; returns the
// others. The check runs on a thread of its own, so the engine's data
// access bound to the calling thread stays as it is.
std::vector<Selected> LeaveOutUnrunnable(const std::string& base, const std::string& user,
                                         const std::vector<Selected>& cases);

}  // namespace brivo::host
