/*
 * Sets up the CPRS test site and plays single adapter items against it. SetUp points the site's
 * addresses at the test server, and fixtures are then registered as its replies. A play first puts
 * the case page into the thread's adapter state, where the adapter finds it, and then runs the
 * row. The recorded requests can afterwards be compared as one text.
 */
#include "tests/adapters/cprs_world.h"

#include "engine/adapter_runtime.h"

namespace adaptertest {

void CprsWorld::SetUp() {
  SiteWorld::SetUp();
  // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
  // checked here before the state is used.
  if (IsSkipped() || HasFatalFailure()) return;
  auto& s = brivo::ThreadAdapterState();
  s.g_Site->SetURL(site.Url("/Search/cnTableSearch.html"));
  s.g_Site->SetPageURL(site.Url("/Search/CN/Detail.aspx"));
}

void CprsWorld::Serve(const std::string& method, const std::string& path, const std::string& file) {
  site.On({.method = method, .path = path},
          testsupport::Reply::Ok(WithServer(SiteFixture("cprs", file), site.Url(""))));
}

void CprsWorld::ShowCasePage(const std::string& file) {
  html::Document doc;
  doc.Write(SiteFixture("cprs", file), site.Url("/Search/CN/Detail.aspx"));
  brivo::ThreadAdapterState().g_Doc = doc;
}

void CprsWorld::PlayWith(const std::string& page, const std::map<std::string, std::string>& given,
                         const DownMemberRow& row) {
  ShowCasePage(page);
  DownMemberRow withColumns = row;
  withColumns.before = given;
  Play(kCprsClass, withColumns);
}

std::string CprsWorld::Asked() const {
  std::string asked;
  for (const auto& request : site.Requests()) {
    asked += request.method + " " + request.path;
    if (!request.query.empty()) asked += "?" + request.query;
    asked += "\n";
  }
  return asked;
}

}  // namespace adaptertest
