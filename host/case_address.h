#pragma once
// Whether the download can ever fetch a case of a site, read from the
// engine itself: the site's adapter class, and for the sites whose base page
// is the address the driver builds, the business rules' address of the
// case's numbers.

#include <cstdint>
#include <string>

#include "host/data_session.h"
#include "host/site_adapter.h"
#include "platform/com/object.h"

namespace brivo::host {

// What keeps a new case with these numbers (columns already set on model)
// from ever downloading, as a sentence that says what the site needs; empty
// when nothing does.
std::string WhyNeverDownloaded(DataSession& session, CaseInfo& model, int32_t site);

// The address fields of the site's row its adapter needs that are empty,
// as a sentence naming the command that sets them; empty when none is.
// case add refuses a case for it, and download the site's cases.
std::string SiteFieldsProblem(korm::dal::clsDBHelper& helper, int32_t site);

// Why brivo list cannot walk the site's result lists, as a sentence; empty
// when it can.
std::string WhyListNotWalked(int32_t site);

// For each site of the database: which numbers it builds a case's address
// from, one line a site.
std::string AddressNumbersBySite(DataSession& session);

}  // namespace brivo::host
