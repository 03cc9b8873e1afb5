#pragma once
// The case tests of the Chinese database sites: one case of a site run
// through the per-case driver against a loopback stand-in of the site,
// whose pages may name the stand-in as "{server}".

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/adapters/site_rows.h"

namespace adaptertest {

// A page the stand-in serves.
struct Served {
  std::string method;
  std::string path;
  std::string fixture;  // "site/file"
};

class CnDatabaseCaseTest : public SiteWorld {
 protected:
  // Serves only these pages, then runs a new case of the site with the URL and the
  // work bits through a new adapter of the class.
  void RunCase(int32_t siteID, const std::string& className, const std::string& url, int32_t work,
               const std::vector<Served>& pages, const std::map<std::string, std::string>& before = {},
               const std::function<void()>& moreRoutes = {});
  std::string Column(const std::string& column) {
    return Query("SELECT COALESCE(" + column + ", '') FROM CaseInfo WHERE ID = '" + id + "'");
  }
  std::string CaseFolder() const { return base / ("Cases/" + id + "/Download"); }

  // One case of a table: the work, the pages served, columns before, and
  // what the case ends with.
  struct CaseRow {
    const char* name;
    int32_t work;
    std::vector<Served> pages;
    std::map<std::string, std::string> before;
    std::map<std::string, std::string> columns;
    std::string errInfo;  // a part of ErrInfo, once; "" for none
    const char* status;   // DownloadStatusID
  };
  // After the row's case ran: its columns, error text and status.
  void ExpectEnd(const CaseRow& row);
  // The page progress texts reported for a work name ("[WN_DownDoc]"), after its ":".
  std::vector<std::string> Progress(const std::string& work) const;

  std::string id;
};

}  // namespace adaptertest
