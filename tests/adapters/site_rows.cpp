/*
 * Feeds fixtures to the site adapters and runs them in one of two ways. Play builds a case in
 * memory, calls a single download member on it and compares the result with a row. StoreNewCase
 * and RunStoredCase instead put the case in the database and let the adapter's DoWork do the whole
 * job, after which StoredColumn reads back what was saved. Both ways pass the case, the site and
 * the work to the adapter through the thread's adapter state, so that state must be set before the
 * adapter is called.
 */
#include "tests/adapters/site_rows.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dal/state/library_state.h"

namespace adaptertest {

// Read in binary, so GBK text and pictures arrive unchanged. A file that cannot be opened gives an
// empty string and no error, so a misspelt name shows up as an empty page.
std::string SiteFixture(const std::string& site, const std::string& name) {
  std::ifstream in(testsupport::FixturePath("sites/" + site + "/" + name), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string CommandOutput(const std::string& command) {
  std::string out;
  // Error output is joined to the normal output, so a tool's complaint lands in the text the
  // caller searches. The exit status is not passed on.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  return out;
}

std::string WithServer(std::string text, const std::string& server) {
  const std::string mark = "{server}";
  // The search goes on behind the inserted text: with "abc" put in at 0 it resumes at 3. A server
  // text that itself held the mark could therefore not loop forever.
  for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + server.size()))
    text.replace(at, mark.size(), server);
  return text;
}

namespace {

std::string FromFixture(const std::string& siteAndFile) {
  // Only the first slash splits, so "sipo/a/b.html" is the file a/b.html of sipo.
  const auto slash = siteAndFile.find('/');
  return SiteFixture(siteAndFile.substr(0, slash), siteAndFile.substr(slash + 1));
}

// "[METHOD ]path[?query]" as a route.
testsupport::Match RouteOf(const std::string& route) {
  testsupport::Match match;
  std::string rest = route;
  // "POST /a?b=1" becomes method POST, path /a and query b=1. Without a blank the method keeps its
  // default. A route with a blank in its path or query must name its method, or the text before
  // the blank is taken for one.
  if (const auto blank = rest.find(' '); blank != std::string::npos) {
    match.method = rest.substr(0, blank);
    rest = rest.substr(blank + 1);
  }
  if (const auto mark = rest.find('?'); mark != std::string::npos) {
    match.query = rest.substr(mark + 1);
    rest = rest.substr(0, mark);
  }
  match.path = rest;
  return match;
}

}  // namespace

void SiteWorld::SetUp() {
  WalkWorld::SetUp();
  // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
  // checked before its objects are used.
  if (IsSkipped() || HasFatalFailure()) return;
  brivo::modCommon::LoadDownloadSettings();
  // The cases folder as brivo init leaves it.
  std::filesystem::create_directories(brivo::ThreadAdapterState().g_DownloadSettings.g_strElecBaseDir);
}

// Needs a current case in the thread state, so NewCase has to come first.
std::string SiteWorld::DownloadFolder() const {
  auto& s = brivo::ThreadAdapterState();
  korm::dal::ClassMapRef cm;
  return brivo::modCommon::GetIPFolder(cm, "", *s.g_CaseInfo, true) + s.g_DownloadSettings.g_strDownFolder;
}

std::string SiteWorld::Write(const std::string& name, const std::string& bytes) {
  const std::filesystem::path path = std::filesystem::path(DownloadFolder()) / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

// The case lives in memory only. If the model is of another type, null is returned and the thread
// state stays as it was. Clearing g_ret keeps result bits of an earlier case from counting for
// this one.
std::shared_ptr<brivo::CaseInfo> SiteWorld::NewCase(const std::string& url, int32_t workType) {
  auto& s = brivo::ThreadAdapterState();
  auto c = std::dynamic_pointer_cast<brivo::CaseInfo>(bllMain->CaseInfoCM()->GenerateModel());
  if (!c) return c;
  c->SetID(context->GetGUID());
  c->SetURL(WithServer(url, site.Url("")));
  s.g_CaseInfo = c;
  s.g_strQueryOrIPID = c->ID();
  s.g_lngWorkType = workType;
  s.g_ret = 0;
  return c;
}

void SiteWorld::Play(const std::string& className, const DownMemberRow& row) {
  SCOPED_TRACE(className + ": " + row.name);
  auto& s = brivo::ThreadAdapterState();
  for (const auto& [route, file] : row.served)
    site.On(RouteOf(route), testsupport::Reply::Ok(WithServer(FromFixture(file), site.Url(""))));
  // The extra bits are visible to the adapter as part of the work, but only the member of row.bit
  // is called below.
  const auto c = NewCase(row.url, row.bit | row.extra);
  ASSERT_TRUE(c);
  for (const auto& [column, value] : row.before) c->SetProperty(column, com::Variant(value));
  const std::string folder = DownloadFolder();
  for (const auto& [file, fixture] : row.caseFiles) {
    const std::filesystem::path target = std::filesystem::path(folder) / file;
    std::filesystem::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary) << FromFixture(fixture);
  }

  const auto adapter = CreateAdapter(className);
  ASSERT_TRUE(adapter);
  EXPECT_TRUE(CallDownMember(*adapter, row.bit, row.bit));
  EXPECT_EQ((s.g_ret & row.bit) != 0, row.done);
  for (const auto& [column, value] : row.columns) EXPECT_EQ(c->GetProperty(column).ToString(), value) << column;
  for (const std::string& file : row.files)
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(folder) / file)) << file;
  if (row.errInfo.empty()) {
    EXPECT_EQ(c->ErrInfo(), "");
  } else {
    EXPECT_NE(c->ErrInfo().find(row.errInfo), std::string::npos) << c->ErrInfo();
  }
}

void SiteWorld::PointSettingsAt(const std::vector<std::string>& settings, const std::string& server) {
  for (const std::string& setting : settings)
    Exec("UPDATE SystemConfig SET Value = '" + server + "' WHERE NameE = '" + setting + "'");
  // The update goes past the settings cache, so values read earlier would stay in use without this
  // reset.
  korm::dal::ThreadState().g_SystemConfigCache.reset();
}

std::string SiteWorld::StoreNewCase(int32_t siteID, const std::map<std::string, std::string>& columns) {
  Exec("DELETE FROM CaseInfo");
  std::filesystem::create_directories(base / "Cases");  // as brivo init makes it
  const std::string id = context->GetGUID();
  InsertCase(id, std::to_string(siteID), "1");
  // Values go into the statement as they stand and so must not contain a single quote.
  for (const auto& [column, value] : columns)
    Exec("UPDATE CaseInfo SET " + column + " = '" + value + "' WHERE ID = '" + id + "'");
  return id;
}

void SiteWorld::RunStoredCase(const std::string& className, int32_t siteID, const std::string& id, int32_t work) {
  auto& s = brivo::ThreadAdapterState();
  s.g_lngSite = siteID;
  // Dropped so that a site object left from an earlier run is not used for this site number.
  s.g_Site.reset();
  s.g_strQueryOrIPID = id;
  s.g_lngWorkType = work;
  using namespace brivo;
  s.g_WorkOrder = {wtDownBasicInf, wtDownLawStatus, wtDownFamily, wtDownCited, wtDownDoc, wtDownDocFrontPage,
                   wtDownAbstractPic};
  CreateAdapter(className)->DoWork();
}

std::string SiteWorld::StoredColumn(const std::string& id, const std::string& column) {
  return Query("SELECT COALESCE(" + column + ", '') FROM CaseInfo WHERE ID = '" + id + "'");
}

}  // namespace adaptertest
