// The InnoJoy adapter over its fixture answers, each case driven by the
// engine's per-case driver against a loopback stand-in of the site: the
// address it builds, the action interface's JSON replies (plain, gzip,
// malformed), the case data, legal events, family and citations, the
// abstract picture, the document with its front page, and the result list.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dal/state/library_state.h"
#include "tests/adapters/site_rows.h"

namespace {

using namespace brivo;

constexpr const char* kInterface = "/client/interface.aspx";
const std::string kCaseUrl = "dn=CN201010123456.7&db=fmzl";

std::string Fixture(const std::string& name) { return adaptertest::SiteFixture("innojoy", name); }

struct CaseRow {
  const char* name;
  int32_t work;
  // Action name ("Search", ...) or "GET path" -> fixture answered there; "+gz" after the
  // fixture's name sends it gzip-encoded.
  std::map<std::string, std::string> served;
  std::map<std::string, std::string> before;   // columns of the stored case
  std::map<std::string, std::string> columns;  // afterwards
  std::string errInfo;                         // a part of ErrInfo; "" for an empty one
  const char* status;                          // DownloadStatusID
};

const std::map<std::string, std::string> kBase = {{"Search", "search.json"}, {"loadFullText", "fulltext.json"}};
const std::map<std::string, std::string> kCn = {
    {"URL", kCaseUrl}, {"AppNO", "CN201010123456.7"}, {"CaseTypeID", "2"}, {"CountryCode", "CN"},
    {"PubNO", "CN102345678A"}};

std::map<std::string, std::string> With(std::map<std::string, std::string> a,
                                        const std::map<std::string, std::string>& b) {
  for (const auto& [k, v] : b) a.insert_or_assign(k, v);
  return a;
}

class InnojoyTest : public adaptertest::SiteWorld {
 protected:
  void Serve(const std::string& key, const std::string& file) {
    std::string name = file;
    const bool gzip = name.size() > 3 && name.substr(name.size() - 3) == "+gz";
    if (gzip) name.resize(name.size() - 3);
    std::string body = Fixture(name);
    for (auto at = body.find("{server}"); at != std::string::npos; at = body.find("{server}"))
      body.replace(at, 8, site.Url(""));
    testsupport::Reply reply = testsupport::Reply::Ok(body, "text/plain; charset=utf-8");
    if (gzip) reply.Gzip();
    if (key.rfind("GET ", 0) == 0) {
      site.On({.path = key.substr(4)}, reply);
      return;
    }
    const std::string action = "\"Action\":\"" + key + "\"";
    site.On({.method = "POST",
             .path = kInterface,
             .when = [action](const testsupport::RecordedRequest& r) { return r.body.find(action) != std::string::npos; }},
            reply);
  }
  // Runs one case of site 252 through the per-case driver.
  void Run(const CaseRow& row, const std::string& ipno = "CN201010123456.7&fmzl") {
    for (const auto& [key, file] : row.served) Serve(key, file);
    Exec("UPDATE Site SET URL = '" + site.Url("/") + "' WHERE ID = 252");
    Exec("UPDATE SystemConfig SET Value = '" + site.Url("") + "' WHERE NameE = 'InnoJoyImageServer'");
    korm::dal::ThreadState().g_SystemConfigCache.reset();
    id = context->GetGUID();
    InsertCase(id, "252", ipno);
    for (const auto& [column, value] : row.before)
      Exec("UPDATE CaseInfo SET " + column + " = '" + value + "' WHERE ID = '" + id + "'");
    auto& s = ThreadAdapterState();
    s.g_lngSite = 252;
    s.g_Site.reset();
    s.g_strQueryOrIPID = id;
    s.g_lngWorkType = row.work;
    s.g_WorkOrder = {wtDownBasicInf, wtDownLawStatus, wtDownFamily, wtDownCited, wtDownDoc, wtDownDocFrontPage,
                     wtDownAbstractPic};
    adaptertest::CreateAdapter("clsInnoJoyServer")->DoWork();
  }
  std::string Column(const std::string& column) {
    return Query("SELECT COALESCE(" + column + ", '') FROM CaseInfo WHERE ID = '" + id + "'");
  }
  void Check(const CaseRow& row, const std::string& ipno = "CN201010123456.7&fmzl") {
    SCOPED_TRACE(row.name);
    Run(row, ipno);
    for (const auto& [column, value] : row.columns) EXPECT_EQ(Column(column), value) << column;
    const std::string errInfo = Column("ErrInfo");
    if (row.errInfo.empty()) {
      EXPECT_EQ(errInfo, "");
    } else {
      EXPECT_EQ(adaptertest::CountOf(errInfo, row.errInfo), 1u) << errInfo;
    }
    EXPECT_EQ(Column("DownloadStatusID"), row.status);
  }
  std::vector<std::string> Bodies(const std::string& action) const {
    std::vector<std::string> bodies;
    for (const auto& r : site.Requests())
      if (r.body.find("\"Action\":\"" + action + "\"") != std::string::npos) bodies.push_back(r.body);
    return bodies;
  }
  std::string CaseFile(const std::string& file) const { return base / ("Cases/" + id + "/Download/" + file); }

  std::string id;
};

TEST_P(InnojoyTest, CaseData) {
  const CaseRow rows[] = {
      {"a Chinese case", wtDownBasicInf, kBase, {{"URL", kCaseUrl}, {"ParentApp", "earlier"}},
       {{"Name", "一种铰链装置"},
        {"AppNO", "CN201010123456.7"},
        {"AppDate", "2010-03-08"},
        {"PubNO", "CN102345678A"},
        {"PubDate", "2011-09-14"},
        {"Applicant", "某某铰链有限公司"},
        {"ApplicantAddress", "广东省深圳市南山区科技园"},
        {"Inventor", "张三;李四"},
        {"NatClass", "E05D3/02"},
        {"CityCode", "44"},
        {"IntClass", "E05D3/02;E05D7/00"},
        {"Priority", ""},
        {"IntAppNO", "PCT/CN2009/071234"},
        {"IntAppDate", "2009-05-12"},
        {"IntPubNO", "WO2010/130123"},
        {"IntPubLan", "zh"},
        {"IntPubDate", "2010-11-18"},
        {"EnterCountryDate", "2011-11-08"},
        {"Agent", "王五"},
        {"ParentApp", ""},  // null replaces the earlier value
        {"Abstract", "一种铰链装置，包括铰链座和转轴。"},
        {"Claims", "1.一种铰链装置，其特征在于包括转轴。"},
        {"CaseTypeID", "2"},
        {"CountryCode", "CN"}},
       "", "8"},
      {"a foreign case, parts in the other order", wtDownBasicInf,
       {{"Search", "search_foreign.json"}, {"loadFullText", "fulltext.json"}}, {{"URL", kCaseUrl}},
       {{"AppNO", "US13/123,456"},
        {"IntAppNO", "PCT/US2011/012345"},
        {"IntAppDate", "2011-03-09"},
        {"IntPubNO", "WO2012/123456"},
        {"IntPubLan", "en"},
        {"IntPubDate", "2012-09-20"},
        {"CaseTypeID", "99"},
        {"CountryCode", "US"}},
       "", "8"},
      {"search reply sent gzip-encoded", wtDownBasicInf,
       {{"Search", "search.json+gz"}, {"loadFullText", "fulltext.json+gz"}}, {{"URL", kCaseUrl}},
       {{"Name", "一种铰链装置"}, {"Claims", "1.一种铰链装置，其特征在于包括转轴。"}}, "", "8"},
      {"claims refused: kept", wtDownBasicInf, {{"Search", "search.json"}, {"loadFullText", "garbled.txt"}},
       {{"URL", kCaseUrl}, {"Claims", "earlier"}}, {{"Name", "一种铰链装置"}, {"Claims", "earlier"}}, "", "8"},
      {"nothing found", wtDownBasicInf, {{"Search", "search_empty.json"}}, {{"URL", kCaseUrl}},
       {{"CountryCode", ""}}, "[WN_DownBasicInf]:", "3"},
      {"a malformed search reply", wtDownBasicInf, {{"Search", "garbled.txt"}}, {{"URL", kCaseUrl}},
       {{"CountryCode", ""}}, "[Err_DownBasicPage]Status:200", "3"},
  };
  for (const CaseRow& row : rows) Check(row);
}

TEST_P(InnojoyTest, CaseAddress) {
  // The site's record of the utility model.
  Check({"a utility model number", wtDownBasicInf, {{"Search", "search_utility.json"}, {"loadFullText", "fulltext.json"}},
         {{"AppNO", "CN201020654321.0"}},
         {{"URL", "dn=CN201020654321.0&db=syxx"}, {"IPNO", "CN201020654321.0&syxx"}}, "", "8"},
        "");
  ASSERT_EQ(Bodies("Search").size(), 1u);
  EXPECT_EQ(Bodies("Search")[0],
            R"({"requestModule":"PatentSearch","userId":"-1","patentSearchConfig":{"Query":"DN=CN201020654321.0",)"
            R"("Database":"syxx","PageSize":1,"Action":"Search"}})");
  const auto search = site.Requests().front();
  EXPECT_EQ(search.Header("Referer"),
            "http://www.innojoy.com/patent/patent.shtml?docno=CN201020654321.0&trsdb=syxx");
  EXPECT_EQ(search.Header("Content-Type"), "application/x-www-form-urlencoded");

  struct Row {
    const char* appNO;
    const char* url;
  };
  const Row none[] = {{"US8123456", ""}, {"", ""}};
  for (const Row& row : none) {
    site.ClearRequests();
    Check({"no address of its own", wtDownBasicInf, kBase, {{"AppNO", row.appNO}}, {{"URL", row.url}},
           "[Err_DownBasicPage]", "3"},
          "");
    EXPECT_EQ(site.RequestCount(), 0u) << row.appNO;
  }
  // An address that names dn twice is refused by the adapter: no request.
  site.ClearRequests();
  Check({"dn twice", wtDownBasicInf, kBase, {{"URL", "dn=CN1&db=fmzl&dn=CN2"}}, {}, "[Err_DownBasicPage]", "3"});
  EXPECT_EQ(site.RequestCount(), 0u);
  EXPECT_NE(EngineLog().find("GetBasePage"), std::string::npos);
}

TEST_P(InnojoyTest, LegalFamilyAndCitations) {
  const CaseRow rows[] = {
      {"legal events", wtDownLawStatus, With(kBase, {{"loadLegal", "legal.json"}}), kCn,
       {{"LawStatus", "授权"},
        {"LawStatusBeginDate", "2012-05-09"},
        {"LawStatusList",
         "法律状态公告日\t法律状态\t法律状态信息\r\n2012.05.09\t授权\t授权 公告日：2012.05.09\r\n"
         "2011.11.02\t实质审查的生效\t实质审查的生效\r IPC(主分类)：E05D 3/02\r\n2011.09.14\t公开\t公开\r\n"}},
       "", "8"},
      {"no events", wtDownLawStatus, With(kBase, {{"loadLegal", "legal_empty.json"}}),
       With(kCn, {{"LawStatus", "earlier"}, {"LawStatusList", "earlier"}}),
       {{"LawStatus", "earlier"}, {"LawStatusList", ""}}, "", "8"},
      {"events as a text", wtDownLawStatus, With(kBase, {{"loadLegal", "legal_text_option.json"}}),
       With(kCn, {{"LawStatusList", "earlier"}}), {{"LawStatusList", "earlier"}}, "", "8"},
      {"malformed legal reply: done with its text", wtDownLawStatus, With(kBase, {{"loadLegal", "garbled.txt"}}),
       kCn, {}, "[WN_DownLawStatus]:[Err_ParsingFormat]", "8"},
      {"family without the case itself", wtDownFamily, With(kBase, {{"loadFamily", "family.json"}}), kCn,
       {{"Family", "申请号\t公开号\r\nUS13/123,456\tUS2012123456A1\r\nEP11753456.2\tEP2545678A1\r\n"}}, "", "8"},
      {"the case alone", wtDownFamily, With(kBase, {{"loadFamily", "family_own.json"}}), kCn,
       {{"Family", "申请号\t公开号\r\n"}}, "", "8"},
      {"a design has no family", wtDownFamily, kBase, With(kCn, {{"CaseTypeID", "4"}, {"Family", "earlier"}}),
       {{"Family", "earlier"}}, "", "8"},
      {"citations of the last layer", wtDownCited, With(kBase, {{"GET /client/CrossDomain.aspx", "relation.json"}}),
       kCn, {{"Cited", "US5555555A\r\nJP2001234567A\r\n"}}, "", "8"},
      {"no layer", wtDownCited, With(kBase, {{"GET /client/CrossDomain.aspx", "relation_none.json"}}),
       With(kCn, {{"Cited", "earlier"}}), {{"Cited", "earlier"}}, "", "8"},
  };
  for (const CaseRow& row : rows) Check(row);
  // The last family row: no request; the first: the number sent as the record gives it.
  const auto families = Bodies("loadFamily");
  ASSERT_EQ(families.size(), 2u);
  EXPECT_NE(families[0].find(R"("Query":"CN102345678A")"), std::string::npos) << families[0];
  const auto relation = site.Requests().back();
  EXPECT_EQ(relation.query,
            R"(&postData={"requestModule":"PatentSearch","patentSearchConfig":{"DocumentNo":"CN201010123456.7",)"
            R"("Page":1,"Action":"LoadRelation"}})");
}

TEST_P(InnojoyTest, FamilyQueryCarriesTheKindLetterOfItsDatabase) {
  std::string search = Fixture("search.json");
  search.replace(search.find("\"PNM\":\"CN102345678A\""), 20, "\"PNM\":\"CN102345678\"");
  site.On({.method = "POST", .path = kInterface}, testsupport::Reply::Ok(search));
  struct Row {
    const char* db;
    const char* query;
  };
  const Row rows[] = {{"fmzl", "CN102345678A"}, {"fmsq", "CN102345678C"}, {"syxx", "CN102345678U"}};
  for (const Row& row : rows) {
    site.ClearRequests();
    Run({"kind letter", wtDownFamily, {}, With(kCn, {{"URL", std::string("dn=CN201010123456.7&db=") + row.db}}), {},
         "", "8"});
    const auto families = Bodies("loadFamily");
    ASSERT_EQ(families.size(), 1u) << row.db;
    EXPECT_NE(families[0].find(std::string("\"Query\":\"") + row.query + "\""), std::string::npos) << families[0];
  }
}

TEST_P(InnojoyTest, AbstractPicture) {
  const CaseRow rows[] = {
      {"picture failed: the item fails", wtDownAbstractPic, kBase, kCn, {{"APicStatusID", "3"}},
       "[WN_DownAbstractPic]:[Err_Download]", "3"},
      {"a Chinese case's picture", wtDownAbstractPic,
       With(kBase, {{"GET /images/abst/CN102345678A.jpg", "abstract.jpg"}}), kCn, {{"APicStatusID", "1"}}, "", "8"},
      {"another country's picture from the image service", wtDownAbstractPic,
       {{"Search", "search_foreign.json"}, {"GET /books/GetAbstImage.aspx", "abstract.png"}},
       With(kCn, {{"CountryCode", "US"}}), {{"APicStatusID", "1"}}, "", "8"},
  };
  for (const CaseRow& row : rows) {
    Check(row);
    const bool made = std::string(row.columns.at("APicStatusID")) == "1";
    EXPECT_EQ(std::filesystem::is_regular_file(CaseFile("AbstractPic.jpg")), made) << row.name;
    EXPECT_EQ(std::filesystem::is_regular_file(CaseFile("Thumbnail.jpg")), made) << row.name;
  }
  EXPECT_EQ(site.Requests().back().query, "docno=US2012123456&pd=20120517&kc=A1");
}

TEST_P(InnojoyTest, Documents) {
  const auto download = With(kBase, {{"DownloadPatent", "download.json"}});
  const auto file = With(download, {{"GET /Client/Download.aspx", "document.pdf"}});
  const CaseRow rows[] = {
      {"download refused", wtDownDoc, With(kBase, {{"DownloadPatent", "download_refused.json"}}), kCn,
       {{"DocStatusID", "3"}}, "[Err_GetPageDataSend], ErrorInfo:下载次数已用完Status 2:200;statusText:", "3"},
      {"no document", wtDownDoc | wtDownDocFrontPage, With(kBase, {{"DownloadPatent", "download_none.json"}}), kCn,
       {{"DocStatusID", "2"}, {"DocFStatusID", "2"}}, "", "8"},
      {"the file refused: the front page fails too", wtDownDoc | wtDownDocFrontPage, download, kCn,
       {{"DocStatusID", "3"}, {"DocFStatusID", "3"}}, "[WN_DownDocFrontPage]:[Err_Download]", "3"},
      {"document and front page", wtDownDoc | wtDownDocFrontPage, file, kCn,
       {{"DocStatusID", "1"}, {"DocFStatusID", "1"}}, "", "8"},
  };
  for (const CaseRow& row : rows) {
    site.ClearRequests();
    Check(row);
  }
  // One action and one file for both items; the handle as the site gave it.
  EXPECT_EQ(Bodies("DownloadPatent").size(), 1u);
  const auto requests = site.Requests();
  EXPECT_EQ(requests.back().target, "/Client/Download.aspx?filename=f3a9c1d2e5b7.pdf");
  for (const auto& r : requests)
    if (r.body.find("DownloadPatent") != std::string::npos) {
      EXPECT_EQ(r.body, R"({"requestModule":"PatentSearch","userId":"","patentSearchConfig":{"Database":"fmzl",)"
                        R"("Action":"DownloadPatent","DownloadDocumentNo":"CN201010123456.7"}})");
      EXPECT_EQ(r.Header("Referer"), "http://www.innojoy.com/SearchResult/DownLoad.htm?db=fmzl&dn=CN201010123456.7");
    }
  EXPECT_NE(adaptertest::CommandOutput("pdfinfo '" + CaseFile("DocFrontPage.pdf") + "'").find("Pages:           1"),
            std::string::npos);
  const std::string outline =
      adaptertest::CommandOutput("qpdf --json --json-key=outlines '" + CaseFile("DocFrontPage.pdf") + "'");
  EXPECT_NE(outline.find("\"000001.pdf\""), std::string::npos) << outline;
  EXPECT_TRUE(std::filesystem::is_regular_file(CaseFile("Doc.pdf")));
}

TEST_P(InnojoyTest, FrontPageAlone) {
  Check({"front page alone", wtDownDocFrontPage,
         With(kBase, {{"DownloadPatent", "download.json"}, {"GET /Client/Download.aspx", "document.pdf"}}), kCn,
         {{"DocFStatusID", "1"}, {"DocStatusID", ""}}, "", "8"});
  std::vector<std::string> progress;
  for (const auto& report : controller->reports)
    if (report.status.find(":1/1") != std::string::npos) progress.push_back(report.status);
  EXPECT_EQ(progress, (std::vector<std::string>{"[WN_DownDocFrontPage]:1/1"}));
  EXPECT_FALSE(std::filesystem::exists(CaseFile("Doc.pdf")));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, InnojoyTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

class InnojoyWalkTest : public adaptertest::WalkWorld {
 protected:
  void SetUp() override {
    WalkWorld::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    UseSite(252);
  }
  void Walk(int32_t workType) { WalkWith("clsInnoJoyServer", workType); }
};

TEST_P(InnojoyWalkTest, ResultListOverTwoPages) {
  site.On({.path = "/list_2"}, testsupport::Reply::Ok(Fixture("results_2.html")));
  std::string first = Fixture("results_1.html");
  first.replace(first.find("href=\"javascript:void(0)\""), 25, "href=\"/list_2\"");
  ThreadAdapterState().g_Site->SetPageInterval("3000");
  ShowPage(first, "/list_1");
  const auto start = clock.Now();
  const auto adapter = adaptertest::CreateAdapter("clsInnoJoyServer");
  ThreadAdapterState().g_lngWorkType = wtGetIPList | wtAutoNextIPList | wtDownBasicInf;
  adapter->DoWork();
  EXPECT_EQ(clock.Now() - start, std::chrono::milliseconds(1000 + 3000));  // the page's pause, the whole interval
  ASSERT_EQ(browser->Clicks().size(), 1u);
  adapter->DoWork();
  EXPECT_EQ(browser->Clicks().size(), 1u);  // no next control on the last page

  EXPECT_EQ(Stored("CN201010123456.7&fmzl", "AppNO, URL, CaseTypeID, CountryCode, DownloadStatusID"),
            "CN201010123456.7|dn=CN201010123456.7&db=fmzl|2|CN|0");
  EXPECT_EQ(Stored("CN201020654321.0&syxx", "CaseTypeID, CountryCode"), "3|CN");
  // The key is stored without its digit group's comma, as every number is;
  // the address keeps the site's form.
  EXPECT_EQ(Stored("US13/123456&USPAT", "URL, CaseTypeID, CountryCode"), "dn=US13/123,456&db=USPAT|99|US");
  EXPECT_EQ(Stored("201110234567.X&fmsq", "CountryCode"), "CN");
  EXPECT_EQ(Count("SiteID = '252'"), "4");  // the child without its attributes is passed over
  ASSERT_EQ(controller->reports.size(), 2u);
  EXPECT_EQ(controller->reports[0].ret, wtGetIPList);
  EXPECT_EQ(adaptertest::CountOf(controller->reports[0].id, ";"), 2u);
}

TEST_P(InnojoyWalkTest, RowsTheDuplicateCheckRefuses) {
  ShowPage(Fixture("results_1.html"), "/list_1");
  Walk(wtGetIPList | wtDownBasicInf);
  // Stored already, and no skip mode asked: every row fails, is logged, and no click follows.
  Walk(wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_EQ(Count("1 = 1"), "3");
  EXPECT_EQ(adaptertest::CountOf(EngineLog(), "clsInnoJoyServer:Save List Item Failed, strTemp: "), 3u);
  EXPECT_NE(EngineLog().find("Save List Item Failed, strTemp: CN201020654321.0&syxx"), std::string::npos);
  EXPECT_TRUE(browser->Clicks().empty());
  EXPECT_EQ(ThreadAdapterState().g_ret, wtFailedGetList);
}

TEST_P(InnojoyWalkTest, EmptyAndMissingLists) {
  ShowPage(Fixture("results_empty.html"), "/list_1");
  Walk(wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_TRUE(controller->reports.empty());
  EXPECT_EQ(browser->Clicks().size(), 1u);  // an empty page still pages on

  ShowPage("<html><body><p>请登录</p></body></html>", "/login");
  Walk(wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_NE(EngineLog().find("Table Is Nothing;SiteID:252;QueryID:"), std::string::npos);
  EXPECT_EQ(browser->Clicks().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, InnojoyWalkTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
