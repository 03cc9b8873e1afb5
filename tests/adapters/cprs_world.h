#pragma once
// The CPRS retrieval system on the loopback site: its search folder
// /Search/ (Site.URL) and case-page folder /Search/CN/ (Site.PageURL), the
// pages and web methods served from the site's fixtures, and the columns a
// row gives the case before the member runs.

#include <map>
#include <string>

#include "tests/adapters/site_rows.h"

namespace adaptertest {

inline constexpr const char* kCprsClass = "clsCPRSServer";
// The detail-page query strings of an invention and of a design.
inline const std::string kCprsInvention = "?id=200810012345&idk=CN200810012345X1&t=c";
inline const std::string kCprsDesign = "?id=200830012345&idk=CN200830012345Y1&t=c";
// The columns DownBasicInf leaves on a Chinese invention and design.
inline const std::map<std::string, std::string> kCprsInventionColumns = {{"CaseTypeID", "2"}, {"CountryCode", "CN"}};
inline const std::map<std::string, std::string> kCprsDesignColumns = {{"CaseTypeID", "4"}, {"CountryCode", "CN"}};

// The site's answer for a page it does not have.
inline testsupport::Reply NotFound() { return testsupport::Reply::WithStatus(404, "Not Found"); }

class CprsWorld : public SiteWorld {
 protected:
  void SetUp() override;
  // Serves a cprs fixture at path, "{server}" in it filled with the site.
  void Serve(const std::string& method, const std::string& path, const std::string& file);
  // The case page the engine left in g_Doc before the items run.
  void ShowCasePage(const std::string& file);
  // Plays a row with a case page in g_Doc and these columns given.
  void PlayWith(const std::string& page, const std::map<std::string, std::string>& given, const DownMemberRow& row);
  // The paths the site was asked for, in order, with their queries.
  std::string Asked() const;
};

}  // namespace adaptertest
