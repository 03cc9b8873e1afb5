/*
 * Runs one case of a site through DoWork and compares what it leaves behind. RunCase replaces the
 * routes and the case table, fills the thread's adapter state and starts a new adapter; ExpectEnd
 * and Progress then read the case's row and the controller's reports. The member id links the run
 * to the row, so RunCase has to come first.
 */
#include "tests/adapters/cn_database_world.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace adaptertest {

void CnDatabaseCaseTest::RunCase(int32_t siteID, const std::string& className, const std::string& url, int32_t work,
                                 const std::vector<Served>& pages, const std::map<std::string, std::string>& before,
                                 const std::function<void()>& moreRoutes) {
  const std::string server = site.Url("");
  site.ClearRoutes();
  site.ClearRequests();
  for (const Served& page : pages) {
    const auto slash = page.fixture.find('/');
    std::string body = SiteFixture(page.fixture.substr(0, slash), page.fixture.substr(slash + 1));
    const bool text = page.fixture.ends_with(".html");
    site.On({.method = page.method, .path = page.path},
            testsupport::Reply::Ok(text ? WithServer(body, server) : body,
                                   text ? "text/html; charset=utf-8" : "application/octet-stream"));
  }
  // An empty function tests false and is skipped; calling it would throw.
  if (moreRoutes) moreRoutes();
  Exec("DELETE FROM CaseInfo");
  std::filesystem::create_directories(base / "Cases");
  id = context->GetGUID();
  InsertCase(id, std::to_string(siteID), "1");
  Exec("UPDATE CaseInfo SET URL = '" + WithServer(url, server) + "' WHERE ID = '" + id + "'");
  // These come after the URL, so an entry for URL replaces it.
  for (const auto& [column, value] : before)
    Exec("UPDATE CaseInfo SET " + column + " = '" + value + "' WHERE ID = '" + id + "'");
  auto& s = brivo::ThreadAdapterState();
  s.g_lngSite = siteID;
  // Drops the site record an earlier run on this thread may have left.
  s.g_Site.reset();
  s.g_strQueryOrIPID = id;
  s.g_lngWorkType = work;
  s.g_WorkOrder = {brivo::wtDownBasicInf, brivo::wtDownLawStatus, brivo::wtDownFamily,       brivo::wtDownCited,
                   brivo::wtDownDoc,      brivo::wtDownDocFrontPage, brivo::wtDownAbstractPic};
  CreateAdapter(className)->DoWork();
}

void CnDatabaseCaseTest::ExpectEnd(const CaseRow& row) {
  for (const auto& [column, value] : row.columns) EXPECT_EQ(Column(column), value) << column;
  const std::string errInfo = Column("ErrInfo");
  if (row.errInfo.empty()) {
    EXPECT_EQ(errInfo, "");
  } else {
    EXPECT_EQ(CountOf(errInfo, row.errInfo), 1u) << errInfo;
  }
  EXPECT_EQ(Column("DownloadStatusID"), row.status);
}

std::vector<std::string> CnDatabaseCaseTest::Progress(const std::string& work) const {
  std::vector<std::string> texts;
  // With work [WN_DownDoc], the report [WN_DownDoc]:1/3 yields 1/3.
  for (const auto& r : controller->reports)
    if (r.status.starts_with(work + ":")) texts.push_back(r.status.substr(work.size() + 1));
  return texts;
}

}  // namespace adaptertest
