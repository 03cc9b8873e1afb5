#pragma once
// A site's row of the application database as the site entity, and the
// address fields of it that a user sets with brivo site set.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bll/entities/site.h"
#include "host/data_session.h"

namespace brivo::host {

// The site entity of that number; std::runtime_error "no such site" without one.
std::shared_ptr<Site> LoadSite(DataSession& session, int site);
// The same through the default database's helper.
std::shared_ptr<Site> LoadSite(korm::dal::clsDBHelper& helper, int site);

// The Site columns that hold the addresses a site is fetched from.
const std::vector<std::string>& SiteAddressFields();

// The column's own spelling of an address field named in any letter case;
// nullopt for another name.
std::optional<std::string> SiteAddressField(std::string_view name);

// The address fields the site's adapter cannot fetch a case without that
// are empty in its row, each as "Site.PageURL".
std::vector<std::string> EmptyNeededSiteFields(Site& record, int site);

// Whether the site has a login step: its adapter's own, or a Site.LoginURL
// the engine posts the login to.
bool HasLoginStep(Site& record, int site);

// That the site's own login step has no login stored, with the command
// that stores one, in one line; empty when one is stored or none is needed.
std::string MissingLoginProblem(Site& record, int site);

// The command that sets a site's address field.
std::string SiteSetCommand(int site, const std::string& field);

}  // namespace brivo::host
