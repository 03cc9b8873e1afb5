#pragma once
// Where each site's addresses come from when it downloads: the Site address
// fields its steps read, the settings that hold its fixed hosts, and
// whether its cases keep the address their result list gave them. `site
// set` names a field the site does not read; docs/sites.md has the same
// table, row by row.

#include <string>
#include <string_view>
#include <vector>

namespace brivo::host {

struct SiteAddressSources {
  bool hasAdapter = true;
  std::vector<std::string_view> fields;    // of SiteAddressFields, those its download reads
  std::vector<std::string_view> settings;  // SystemConfig keys of the hosts it is fetched from
  bool fromResultList = false;             // its cases keep the address their result list gave
};

// The sources of a site's addresses; an unknown site has no adapter.
SiteAddressSources AddressSourcesOf(int site);

// A note that the site does not read field when it downloads, naming where
// its addresses come from instead (and, for URL, that brivo list reads it as
// a saved page's address when listWalked); empty when the site reads it.
std::string UnreadFieldNote(int site, const std::string& siteName, const std::string& field, bool listWalked);

}  // namespace brivo::host
