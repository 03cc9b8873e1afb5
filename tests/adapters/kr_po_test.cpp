// The Korean office adapter over its fixture pages (EUC-KR as the office
// serves them), each case run through the engine's per-case driver: the
// search answer's frames, the bibliographic page's number table and blocks,
// the front drawing, the documents behind their viewer pages, and the
// result-list walk with its paging span.

#include <gtest/gtest.h>

#include <string>

#include "adapters/east_asia/kr_po_case_page.h"
#include "tests/adapters/case_world.h"
#include "tests/adapters/site_rows.h"

namespace {

using namespace brivo;
using testsupport::CommandOutput;
using testsupport::Reply;

constexpr const char* kClass = "clsKR_POServer";
// The leading 10 is what gives case type 2 below, and 2005 is the year of filing.
constexpr const char* kAppNO = "1020050012345";
const std::string kSearch = "/pateng/biblio/biblioFrame.do";
const std::string kMain = "/pateng/biblio/biblioMain.jsp";
const std::string kTop = "/pateng/biblio/biblioTop.jsp";
const std::string kViewer = "/pateng/biblio/biblioMain_pdfAcrobat.jsp";
// One path serves the full texts and the front drawing; the method in the query tells them apart,
// so routes for it must name their query.
const std::string kPdf = "/pateng/remoteFile.do";

// Stores one case for site 70 and serves the office's pages locally. Search and main page are
// registered separately from the documents, so a test can leave the documents out and see how the
// adapter copes.
class KrPoTest : public adaptertest::CaseWorld {
 protected:
  void SetUp() override {
    CaseWorld::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The third argument is the search form's body, the same string the result-list walk keeps in
    // the URL column. The run posts it to the site's PageURL.
    StoreCase(70, "KR" + std::string(kAppNO), clsBllMain::KRPOSearchBody(kAppNO));
    Exec("UPDATE Site SET PageURL = '" + site.Url(kSearch) + "' WHERE ID = 70");
  }
  // Without a query the route is registered by method and path alone. The viewer pages need one,
  // since both documents share a path and differ only in pub_reg.
  void Serve(const std::string& method, const std::string& path, const std::string& file,
             std::optional<std::string> query = std::nullopt) {
    site.On({.method = method, .path = path, .query = query},
            Reply::Ok(adaptertest::SiteFixture("kr_po", file), "text/html; charset=euc-kr"));
  }
  void ServeCase(const std::string& answer = "search_answer.html", const std::string& main = "biblio.html") {
    Serve("POST", kSearch, answer);
    Serve("GET", kMain, main);
  }
  // The two documents have 2 and 3 pages, so a merged file of 5 proves that both are in it. With
  // secondFails the second viewer page is still served but its PDF is not, so the failure comes at
  // the last step and shows as a 404.
  void ServeDocuments(bool secondFails = false) {
    Serve("GET", kTop, "top.html");
    Serve("GET", kViewer, "viewer_a.html", "applno=1020050012345&pub_reg=A");
    Serve("GET", kViewer, "viewer_b1.html", "applno=1020050012345&pub_reg=B1");
    site.On({.path = kPdf, .query = "method=fullText&applno=1020050012345&pub_reg=A"},
            Reply::Ok(PdfBytes(2), "application/pdf"));
    if (!secondFails)
      site.On({.path = kPdf, .query = "method=fullText&applno=1020050012345&pub_reg=B1"},
              Reply::Ok(PdfBytes(3), "application/pdf"));
  }
  void Run(int32_t work) {
    adapter = adaptertest::CreateAdapter(kClass);
    RunCase(*adapter, work);
  }
  std::shared_ptr<adapters::SiteServerBase> adapter;
};

// Runs every item at once against a complete set of pages, then checks columns, requests and files
// in turn.
TEST_P(KrPoTest, WholeCase) {
  ServeCase();
  ServeDocuments();
  site.On({.path = kPdf, .query = "method=bigFrontDraw&applno=1020050012345"}, Reply::Ok(JpegBytes(), "image/jpeg"));
  Run(wtDownBasicInf | wtSaveHtmlPage | wtDownLawStatus | wtDownFamily | wtDownCited | wtDownDoc |
      wtDownDocFrontPage | wtDownAbstractPic);

  // Single dates are stored with hyphens, while the priority and status lists keep the office's
  // dotted form. Applicants and inventors are joined by line breaks, agents by commas and claims
  // by a blank line. LawStatus and its date come from the last row of the list, not the first.
  ExpectColumns({
      {"DownloadStatusID", "8"},
      {"ErrInfo", ""},
      {"Name", "Hinge assembly for a folding widget"},
      {"IntClass", "E05D 7/00 (2006.01)"},
      {"AppNO", "1020050012345"},
      {"AppDate", "2005-02-15"},
      {"PubNO", "1020060001234"},
      {"PubDate", "2006-01-10"},
      {"RegNO", "100654321"},
      {"RegDate", "2006-11-28"},
      {"IntAppNO", "PCT/KR2005-000123"},
      {"IntAppDate", "2005-02-20"},
      {"IntPubNO", ""},
      {"Abstract", "A hinge assembly joins the two leaves of a widget."},
      {"Claims", "1. A hinge assembly comprising a pin.\r\n\r\n2. The hinge assembly of claim 1, wherein the pin is steel."},
      {"Applicant", "위젯 주식회사 (Widget Co., Ltd.)\r\nHinge Holdings"},
      {"ApplicantAddress", "Seoul, Republic of Korea"},
      {"Inventor", "KIM, Chul-soo\r\nLEE, Young-hee"},
      {"Agent", "PARK, Min-jun,CHOI, Ji-woo"},
      {"Agency", "Park & Partners, Seoul"},
      {"Priority", "Country\tNumber\tDate\t\r\nUS\t60/123,456\t2004.02.16\t\r\n"},
      {"LawStatus", "Completion of Transmission"},
      {"LawStatusBeginDate", "2006-11-20"},
      {"LawStatusList",
       "DateStatus\t\r\n2005.02.15Accepted\t\r\n2006.11.20Completion of Transmission\t\r\n"},
      {"CountryCode", "KR"},
      {"CaseTypeID", "2"},
      {"HtmlStatusID", "1"},
      {"APicStatusID", "1"},
      {"DocStatusID", "1"},
      {"DocFStatusID", "1"},
  });
  // Only checked for being set, as its value depends on when the test runs.
  EXPECT_FALSE(Column("LawStatusUpdateDate").empty());
  // The search went out as the case's form body, with the display cookie.
  for (const auto& r : site.Requests()) {
    // The other requests fetch frames and files and carry no form body to compare.
    if (r.method != "POST") continue;
    EXPECT_EQ(r.body, clsBllMain::KRPOSearchBody(kAppNO));
    EXPECT_NE(r.Header("Cookie").find("NKP_CONFIG="), std::string::npos);
  }
  // Two documents (the repeated link is one), one bookmark each.
  const std::string doc = CaseFile("Doc.pdf");
  ASSERT_FALSE(doc.empty());
  // 2 pages of the first document and 3 of the second.
  EXPECT_NE(CommandOutput("pdfinfo '" + doc + "'").find("Pages:           5"), std::string::npos);
  const std::string outline = CommandOutput("qpdf --json --json-key=outlines '" + doc + "'");
  // The titles are the Korean names for the publication gazette and the registration gazette, each
  // with a running number.
  for (const char* title : {"공개공보_1.pdf", "등록공보_1.pdf"}) EXPECT_NE(outline.find(title), std::string::npos) << outline;
  // Two pages is the length of the first document, not of the merged file.
  EXPECT_NE(CommandOutput("pdfinfo '" + CaseFile("DocFrontPage.pdf") + "'").find("Pages:           2"),
            std::string::npos);
  // The parts stay in the case folder beside the merged file; the second document's numbering
  // starts at 100001, which keeps it clear of the first's.
  EXPECT_FALSE(CaseFile("000001.pdf").empty());
  EXPECT_FALSE(CaseFile("100001.pdf").empty());
  EXPECT_FALSE(CaseFile("AbstractPic.jpg").empty());
}

// Separates what is missing by error from what the office simply does not have. A lost frame fails
// the item or the case, while a sparse page still ends as 8 with blank columns and a 2 for the
// picture.
TEST_P(KrPoTest, PagesWithLess) {
  const struct {
    const char* name;
    const char* answer;
    const char* main;
    int32_t work;
    std::initializer_list<adaptertest::ColumnValue> columns;
    const char* errInfo;  // a part of ErrInfo, "" for none
  } rows[] = {
      {"no top frame: data read, the document fails", "search_answer_no_top.html", "biblio.html",
       wtDownBasicInf | wtDownDoc,
       {{"AppNO", "1020050012345"}, {"DocStatusID", "3"}, {"DownloadStatusID", "3"}},
       "[WN_DownDoc]:[Err_Download]"},
      {"no main frame: no base page", "search_answer_no_main.html", "biblio.html", wtDownBasicInf,
       {{"AppNO", ""}, {"DownloadStatusID", "3"}}, "[Err_DownBasicPage]Status:200"},
      {"bare page: no number pair, no blocks, no picture", "search_answer.html", "biblio_bare.html",
       wtDownBasicInf | wtDownAbstractPic,
       {{"Name", "Utility stand"},
        {"IntClass", "A47B 23/00"},
        {"AppNO", ""},
        {"AppDate", ""},
        {"Applicant", ""},
        {"Claims", ""},
        {"CaseTypeID", "99"},
        {"CountryCode", "KR"},
        {"APicStatusID", "2"},
        {"DownloadStatusID", "8"}},
       ""},
  };
  // Repeats the storing done in SetUp, so that no row sees columns filled by the one before.
  // ServeCase then replaces the answers registered for the previous row.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Exec("DELETE FROM CaseInfo");
    StoreCase(70, "KR" + std::string(kAppNO), clsBllMain::KRPOSearchBody(kAppNO));
    Exec("UPDATE Site SET PageURL = '" + site.Url(kSearch) + "' WHERE ID = 70");
    ServeCase(row.answer, row.main);
    Run(row.work);
    ExpectColumns(row.columns);
    ExpectErrInfo(row.errInfo);
  }
}

// The start of the number decides: 10 gives 2, 20 gives 3 and 30 gives 4. Anything else falls to
// 99, including the empty number, which is why the bare page above is stored with 99.
TEST_P(KrPoTest, CaseTypeByApplicationNumber) {
  const struct {
    const char* appNO;
    const char* type;
  } rows[] = {{"1020050012345", "2"}, {"2020070000042", "3"}, {"3020080000077", "4"}, {"4020080000001", "99"}, {"", "99"}};
  for (const auto& row : rows) EXPECT_EQ(adapters::krpo::CaseTypeOf(row.appNO), row.type) << row.appNO;
}

// The second document's PDF is not served: the first stays listed, nothing
// is merged, and the progress counts the documents reached.
TEST_P(KrPoTest, SecondDocumentMissing) {
  ServeCase();
  ServeDocuments(true);
  Run(wtDownDoc);
  EXPECT_EQ(Column("DocStatusID"), "3");
  // The total grows with each document reached, so the first step reads 1/1 and not 1/2.
  EXPECT_EQ(Progress("WN_DownDoc"), (std::vector<std::string>{"1/1", "2/2"}));
  EXPECT_TRUE(CaseFile("Doc.pdf").empty());
  EXPECT_FALSE(CaseFile("000001.pdf").empty());
  EXPECT_NE(Column("ErrInfo").find("[Err_GetPageDataSend]Status:404"), std::string::npos) << Column("ErrInfo");
}

// A top frame without links means there is no document, which is status 2 and no error. A missing
// top frame, as in PagesWithLess, is status 3.
TEST_P(KrPoTest, NoFullTextLinks) {
  ServeCase();
  Serve("GET", kTop, "top_none.html");
  Run(wtDownDoc | wtDownDocFrontPage);
  ExpectColumns({{"DocStatusID", "2"}, {"DocFStatusID", "2"}, {"DownloadStatusID", "8"}, {"ErrInfo", ""}});
}

class KrPoWalkTest : public adaptertest::SiteWorld {};

// The click on the paging link is only recorded, so the test shows the second page itself and
// starts a new walk on it.
TEST_P(KrPoWalkTest, ResultListOverTwoPages) {
  ThreadAdapterState().g_Site->SetPageInterval("3000");
  ShowPage(adaptertest::SiteFixture("kr_po", "results_1.html"), "/pateng/search/list.do");
  // Taken before the walk, to show that the page interval of 3000 is waited out when the walk
  // pages on. The unsigned difference stays right even if the tick count wraps.
  const uint32_t before = clock.TickCount();
  WalkWith(kClass, wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  ASSERT_EQ(browser->Clicks().size(), 1u);
  EXPECT_NE(browser->Clicks()[0].find("SetPage('2')"), std::string::npos) << browser->Clicks()[0];
  EXPECT_GE(clock.TickCount() - before, 3000u);
  ShowPage(adaptertest::SiteFixture("kr_po", "results_2.html"), "/pateng/search/list.do");
  WalkWith(kClass, wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_EQ(browser->Clicks().size(), 1u);  // the last page has no link to page 3

  EXPECT_EQ(Count("SiteID = '7'"), "3");
  // The key is KR followed by the application number. The URL column holds the form body for that
  // number, ready to be posted by a later case run.
  EXPECT_EQ(Stored("KR1020050012345", "AppNO, Name, CountryCode, CaseTypeID, URL"),
            "1020050012345|Hinge assembly|KR|2|" + clsBllMain::KRPOSearchBody("1020050012345"));
  EXPECT_EQ(Stored("KR2020070000042", "CaseTypeID"), "3");
  EXPECT_EQ(Stored("KR3020080000077", "CaseTypeID, Name"), "4|Design of a lamp");
  // One report for each of the two walks, although only the first clicked on.
  ASSERT_EQ(controller->reports.size(), 2u);
  EXPECT_EQ(controller->reports[0].ret, wtGetIPList);

  // Listed again: the duplicate rule keeps one case per number.
  ShowPage(adaptertest::SiteFixture("kr_po", "results_1.html"), "/pateng/search/list.do");
  WalkWith(kClass, wtGetIPList | wtDownBasicInf);
  EXPECT_EQ(Count("SiteID = '7'"), "3");
}

// A list whose columns are not as expected fails as a whole: no case is stored, nothing is
// reported and no further page is opened.
TEST_P(KrPoWalkTest, NumberColumnFirstTakesNoRow) {
  ShowPage(adaptertest::SiteFixture("kr_po", "results_no_column.html"), "/pateng/search/list.do");
  WalkWith(kClass, wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_EQ(Count("SiteID = '7'"), "0");
  EXPECT_EQ(ThreadAdapterState().g_ret, wtFailedGetList);
  EXPECT_TRUE(controller->reports.empty());
  EXPECT_TRUE(browser->Clicks().empty());
}

TEST_P(KrPoWalkTest, PageNoLongerReadable) {
  ShowPage(adaptertest::SiteFixture("kr_po", "results_1.html"), "/pateng/search/list.do");
  // The limit of five is tied to how often the walk reads the page, so a change there can move the
  // failure to another step. Wherever it falls, the walk must end as failed and must not click on.
  browser->AllowReads(5);
  WalkWith(kClass, wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_EQ(ThreadAdapterState().g_ret, wtFailedGetList);
  EXPECT_TRUE(browser->Clicks().empty());
}

// Both suites are parameterised by engine and need their own instantiation to run at all.
INSTANTIATE_TEST_SUITE_P(Sqlite, KrPoTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);
INSTANTIATE_TEST_SUITE_P(Sqlite, KrPoWalkTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
