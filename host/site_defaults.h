#pragma once
// The address fields a site has in a new base directory: its row of the
// shipped default rows, which `site show` names so that a user who changed
// a field can put it back.

#include <map>
#include <string>

namespace brivo::host {

// The shipped value of each address field (SiteAddressFields) of site, by
// field; empty where the default rows leave it empty or have no such site.
std::map<std::string, std::string> ShippedSiteAddresses(int site);

}  // namespace brivo::host
