// The Taiwan office adapters (Chinese and English pages, one implementation
// with two profiles) over their fixture pages in Big5, each case run through
// the engine's per-case driver: the form search and its chain to the detail
// page, the detail table's labels and case status, the abstract picture,
// the published documents page by page, and the list walks.

#include <gtest/gtest.h>

#include <string>

#include "adapters/east_asia/tw_po_case_page.h"
#include "platform/http/charset.h"
#include "tests/adapters/case_world.h"
#include "tests/adapters/site_rows.h"

namespace {

using namespace brivo;
using testsupport::CommandOutput;
using testsupport::Reply;

// The work of the two full-case tests, Chinese and English. Both expect an empty ErrInfo, so a bit
// added here must end without error on the pages that both of them serve.
constexpr int32_t kAll = wtDownBasicInf | wtSaveHtmlPage | wtDownLawStatus | wtDownFamily | wtDownCited | wtDownDoc |
                         wtDownDocFrontPage | wtDownAbstractPic;

// Each test stores a case, registers the routes, runs a new adapter and then reads the columns and
// files back. Case and routes have to be in place before Run, which plays the whole case in one
// call.
class TwPoTest : public adaptertest::CaseWorld {
 protected:
  // The case is stored under its number with the country prefix, then AppNO is set to the bare
  // digits. Those digits are what the posted search forms are checked for.
  void Store(int32_t siteID) {
    StoreCase(siteID, "TW099101234");
    Exec("UPDATE CaseInfo SET AppNO = '099101234' WHERE ID = '" + adaptertest::kCaseID + "'");
  }
  // The header names Big5, the encoding of the fixture bytes. A query narrows the route and is
  // needed where one path gives different pages, as viewer.jsp does for T=gn and T=an.
  void Serve(const std::string& method, const std::string& path, const std::string& file,
             std::optional<std::string> query = std::nullopt) {
    site.On({.method = method, .path = path, .query = query},
            Reply::Ok(Page("tw_po/" + file), "text/html; charset=big5"));
  }
  // One route for each page between the start page and the detail page. The search is registered
  // for POST only, so the result list cannot be reached without sending the form.
  void ServeChinese(const std::string& detail = "detail.html") {
    Serve("GET", "/", "start.html");
    Serve("GET", "/twpat/form.jsp", "form.html");
    Serve("POST", "/twpat/search.jsp", "answer_list.html");
    Serve("GET", "/twpat/record.jsp", "record.html", "ID=1");
    Serve("GET", "/twpat/announce.jsp", "announce.html", "ID=1");
    Serve("GET", "/twpat/detail.jsp", detail, "ID=I123456__");
  }
  // Two published documents, three pages under I123456 and two under 201012345, and the abstract
  // picture. Every page file is a PDF of one page, so page counts in the merged file equal the
  // number of files fetched. The English test swaps only the first document's page list.
  void ServeDocuments(const std::string& leftGn = "left_gn.html") {
    for (const char* t : {"gn", "an"}) {
      Serve("GET", "/twpat/viewer.jsp", std::string("viewer_") + t + ".html", std::string("ID=I123456&T=") + t);
    }
    Serve("GET", "/twpat/left.jsp", leftGn, "ID=gn");
    Serve("GET", "/twpat/left.jsp", "left_an.html", "ID=an");
    // The name is four zeros and the number, 00001.pdf to 00003.pdf, which keeps five digits only
    // up to page 9.
    for (int p = 1; p <= 3; ++p)
      site.On({.path = "/pdfs/I123456/0000" + std::to_string(p) + ".pdf"}, Reply::Ok(PdfBytes(1), "application/pdf"));
    for (int p = 1; p <= 2; ++p)
      site.On({.path = "/pdfs/201012345/0000" + std::to_string(p) + ".pdf"}, Reply::Ok(PdfBytes(1), "application/pdf"));
    site.On({.path = "/twpat/pics/I123456.jpg"}, Reply::Ok(JpegBytes(), "image/jpeg"));
  }
  // Makes a new adapter for every run, so nothing an adapter keeps in its members passes from one
  // table row to the next.
  void Run(const char* className, int32_t work) { RunCase(*adaptertest::CreateAdapter(className), work); }
};

// The longest path: start page, form, result list, detail page, then both published documents. The
// case type follows from the application number, where the 1 after 099 gives "2", and the dates
// are stored with dashes while the status list keeps the slashes of the page.
TEST_P(TwPoTest, ChineseCaseThroughTheResultList) {
  Store(200);
  ServeChinese();
  ServeDocuments();
  Run("clsTW_POServer", kAll);
  ExpectColumns({
      {"DownloadStatusID", "8"},
      {"ErrInfo", ""},
      {"PubNO", "201012345"},  // the later of the two number rows
      {"PubDate", "2011-01-01"},
      {"RegDate", "2011-01-01"},
      {"Name", "鉸鏈組件"},
      {"RegNO", "I123456"},
      {"AppDate", "2010-01-05"},
      {"AppNO", "099101234"},
      {"IntClass", "E05D 7/00"},
      {"Inventor", "王大明"},
      {"Applicant", "鉸鏈股份有限公司"},
      {"Agent", "李律師"},
      {"Priority", "US 61/123,456 2009/01/06"},
      {"Cited", "TW I000001"},
      {"Abstract", "一種鉸鏈組件。"},
      {"Claims", "1. 一種鉸鏈組件。"},
      {"LawStatus", "專利權消滅"},
      {"LawStatusBeginDate", "2013-05-01"},
      {"LawStatusList", "狀態異動日期\t狀態異動資料\t\r\n2013/05/01\t專利權消滅\t\r\n2011/01/01\t公告\t\r\n"},
      {"CountryCode", "TW"},
      {"CaseTypeID", "2"},
      {"HtmlStatusID", "1"},
      {"APicStatusID", "1"},
      {"DocStatusID", "1"},
      {"DocFStatusID", "1"},
  });
  // The application number went into the form's field, with the image button's click point.
  for (const auto& r : site.Requests()) {
    // Only the search is posted; the other requests of the chain are skipped. That a POST took
    // place is already shown by the columns, since the result list is served to nothing else.
    if (r.method != "POST") continue;
    EXPECT_NE(r.body.find("_4_2_T=099101234"), std::string::npos) << r.body;
    // The button's field name itself holds a percent sign, which has to be sent as %25 or the
    // server would read it as the start of an escape.
    EXPECT_NE(r.body.find("&_IMG_%E6%AA%A2%E7%B4%A22%25m.x=10&_IMG_%E6%AA%A2%E7%B4%A22%25m.y=10"), std::string::npos)
        << r.body;
  }
  // The total grows on the way. The first document's list gives 3, the second adds 2, and the
  // count runs on as 4/5 where a new one would start at 1/2.
  EXPECT_EQ(Progress("WN_DownDoc"), (std::vector<std::string>{"1/3", "2/3", "3/3", "4/5", "5/5"}));
  const std::string doc = CaseFile("Doc.pdf");
  // The path goes into the shell commands below, which would say nothing useful about an empty
  // one, so the test stops here.
  ASSERT_FALSE(doc.empty());
  EXPECT_NE(CommandOutput("pdfinfo '" + doc + "'").find("Pages:           5"), std::string::npos);
  const std::string outline = CommandOutput("qpdf --json --json-key=outlines '" + doc + "'");
  // Bookmark numbers start again with each document: the first runs to _3, and the second has its
  // own _2 under another title.
  for (const char* title : {"公告說明_1.pdf", "公告說明_3.pdf", "公開說明_2.pdf"})
    EXPECT_NE(outline.find(title), std::string::npos) << outline;
  // Both documents call their first page 00001.pdf on the site. In the case folder the first digit
  // tells them apart, 0 for the first document and 1 for the second, so neither overwrites the
  // other.
  for (const char* file : {"000001.pdf", "000003.pdf", "100001.pdf", "100002.pdf"})
    EXPECT_FALSE(CaseFile(file).empty()) << file;
  // Two pages for two published documents.
  EXPECT_NE(CommandOutput("pdfinfo '" + CaseFile("DocFrontPage.pdf") + "'").find("Pages:           2"),
            std::string::npos);
}

// Each row breaks the chain at another point. The first three never reach a detail page and end
// with the page error, the fourth reaches one whose table is too short and ends with the parsing
// error. The last is no failure: without published documents both document states are 2 and the
// case still ends with 8.
TEST_P(TwPoTest, ChineseChainsAndTables) {
  const struct {
    const char* name;
    const char* start;
    const char* answer;
    const char* detail;
    int32_t work;
    std::initializer_list<adaptertest::ColumnValue> columns;
    const char* errInfo;
  } rows[] = {
      {"no link to the form search", "start_no_link.html", "answer_list.html", "detail.html", wtDownBasicInf,
       {{"AppNO", "099101234"}, {"Name", ""}, {"DownloadStatusID", "3"}}, "[Err_DownBasicPage]"},
      {"a result list with its header only", "start.html", "answer_list_empty.html", "detail.html", wtDownBasicInf,
       {{"Name", ""}, {"DownloadStatusID", "3"}}, "[Err_DownBasicPage]"},
      {"a first result row without cells", "start.html", "answer_list_no_cells.html", "detail.html", wtDownBasicInf,
       {{"Name", ""}, {"DownloadStatusID", "3"}}, "[Err_DownBasicPage]"},
      {"a detail table of eight rows is none", "start.html", "answer_list.html", "detail_eight_rows.html",
       wtDownBasicInf | wtSaveHtmlPage,
       {{"Name", ""}, {"HtmlStatusID", "3"}, {"DownloadStatusID", "3"}}, "[WN_DownBasicInf]:[Err_ParsingFormat]"},
      {"a case status without its table, no published documents", "start.html", "answer_list.html",
       "detail_no_documents.html", wtDownBasicInf | wtDownLawStatus | wtDownDoc | wtDownDocFrontPage,
       {{"LawStatus", ""}, {"LawStatusList", ""}, {"DocStatusID", "2"}, {"DocFStatusID", "2"},
        {"DownloadStatusID", "8"}},
       ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Store(200);
    // The full chain is registered first and the row's own start and result pages after it. The
    // order matters, since the later registration has to take the place of the earlier one for the
    // same method and path.
    ServeChinese(row.detail);
    Serve("GET", "/", row.start);
    Serve("POST", "/twpat/search.jsp", row.answer);
    Run("clsTW_POServer", row.work);
    ExpectColumns(row.columns);
    ExpectErrInfo(row.errInfo);
    // The next row stores the same case again, so this one must go first, and with it the columns
    // and error text it ended with.
    Exec("DELETE FROM CaseInfo");
  }
}

// The third page of the first published document is not served: nothing is merged.
TEST_P(TwPoTest, PageNotServed) {
  Store(200);
  ServeChinese();
  ServeDocuments();
  // Registered after ServeDocuments so that it replaces the good page 3. Pages 1 and 2 can still
  // be fetched, which makes the missing Doc.pdf a matter of the merge and not of an empty
  // download.
  site.On({.path = "/pdfs/I123456/00003.pdf"}, Reply::WithStatus(404, "Not Found"));
  Run("clsTW_POServer", wtDownDoc);
  ExpectColumns({{"DocStatusID", "3"}, {"DownloadStatusID", "3"}});
  EXPECT_TRUE(CaseFile("Doc.pdf").empty());
  // The error text holds two entries, the status of the failed request and the document step's own
  // failure.
  EXPECT_NE(Column("ErrInfo").find("[Err_GetPageDataSend]Status:404"), std::string::npos) << Column("ErrInfo");
  ExpectErrInfo("[WN_DownDoc]:[Err_Download]");
}

// There is no result list here: the answer to the POST is the detail page itself, so the routes in
// between are left out on purpose.
TEST_P(TwPoTest, EnglishDetailPageAnswersTheSearch) {
  Store(201);
  Serve("GET", "/", "start_en.html");
  Serve("GET", "/twpat/form_en.jsp", "form_en.html");
  Serve("POST", "/twpat/search_en.jsp", "detail_en.html");
  ServeDocuments("left_en.html");
  Run("clsTW_POENServer", kAll);
  ExpectColumns({
      {"DownloadStatusID", "8"},
      {"ErrInfo", ""},
      {"PubNO", "I123456"},
      {"RegNO", "I123456"},
      {"RegDate", ""},  // the certification row comes before the date row
      {"PubDate", "2011-01-01"},
      {"Name", "Hinge assembly"},
      {"AppNO", "099101234"},
      {"Applicant", "Hinge Co., Ltd."},
      {"LawStatus", ""},
      {"LawStatusList", ""},
      {"CountryCode", "TW"},
      {"APicStatusID", "1"},  // resolved against the form's action
      {"DocStatusID", "1"},
  });
  for (const auto& r : site.Requests()) {
    if (r.method != "POST") continue;
    // The whole tail is compared, so the order of the fields counts too: the button's click point
    // first, then the number in brackets with its @AN suffix.
    EXPECT_TRUE(r.body.ends_with("&_IMG_%E6%AA%A2%E7%B4%A2.x=10&_IMG_%E6%AA%A2%E7%B4%A2.y=10&_3_1_X=(099101234)@AN"))
        << r.body;
  }
  const std::string outline = CommandOutput("qpdf --json --json-key=outlines '" + CaseFile("Doc.pdf") + "'");
  EXPECT_NE(outline.find("Patent Specifications_2.pdf"), std::string::npos) << outline;
}

// Calls the page functions directly, without a case or a server. The least number of rows depends
// on the profile: the page of eight rows is no detail table in Chinese but is one in English. Nine
// are enough for Chinese, and six are too few for English.
TEST_P(TwPoTest, DetailTableBounds) {
  const auto& zh = adapters::twpo::Chinese();
  const auto& en = adapters::twpo::English();
  // The text is decoded before it is written to the document, as the fixture files are Big5. Only
  // whether a table was found is returned, not what it holds.
  const auto rows = [](const adapters::twpo::Profile& p, const std::string& page) {
    html::Document d;
    d.Write(http::DecodeToUtf8(adaptertest::SiteFixture("tw_po", page), "big5"));
    return adapters::twpo::GetDetailTable(p, d).has_value();
  };
  EXPECT_FALSE(rows(zh, "detail_eight_rows.html"));
  EXPECT_TRUE(rows(zh, "detail_no_documents.html"));  // nine rows
  EXPECT_FALSE(rows(en, "detail_en_six_rows.html"));
  EXPECT_TRUE(rows(en, "detail_eight_rows.html"));
  // The digit after the three-digit year decides: 1 gives "2", 2 gives "3" and 3 gives "4".
  // Another digit, or a number that ends with the year, gives "99".
  const struct {
    const char* appNO;
    const char* type;
  } types[] = {{"099101234", "2"}, {"099201234", "3"}, {"099301234", "4"}, {"099401234", "99"}, {"099", "99"}};
  for (const auto& t : types) EXPECT_EQ(adapters::twpo::CaseTypeOf(t.appNO), t.type) << t.appNO;
}

class TwPoWalkTest : public adaptertest::SiteWorld {
 protected:
  // The browser is given decoded text, so the walks do not depend on a charset header. The address
  // is that of the search answer for every page shown.
  void Show(const std::string& file) {
    ShowPage(http::DecodeToUtf8(adaptertest::SiteFixture("tw_po", file), "big5"), "/twpat/search.jsp");
  }
};

// The steps share one database and one browser, and the counts add up: the single click of the
// first list is still the only one after the last page and the detail page.
TEST_P(TwPoWalkTest, ResultListAndDetailPage) {
  ThreadAdapterState().g_Site->SetPageInterval("1500");
  Show("answer_list.html");
  const uint32_t before = clock.TickCount();
  WalkWith("clsTW_POServer", wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  ASSERT_EQ(browser->Clicks().size(), 1u);
  EXPECT_NE(browser->Clicks()[0].find("_IMG_"), std::string::npos) << browser->Clicks()[0];
  EXPECT_GE(clock.TickCount() - before, 1500u);
  // The last field is empty because a row of this list is stored without a URL; COALESCE keeps a
  // NULL from blanking the whole comparison.
  EXPECT_EQ(Stored("TW100123456", "AppNO, Name, CountryCode, CaseTypeID, COALESCE(URL, '')"),
            "100123456|鉸鏈組件|TW|2|");
  EXPECT_EQ(Stored("TW099212345", "CaseTypeID"), "3");
  // The last page's next button is disabled: no click.
  Show("answer_list_last.html");
  WalkWith("clsTW_POServer", wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_EQ(browser->Clicks().size(), 1u);
  EXPECT_EQ(Stored("TW100301234", "Name, CaseTypeID"), "燈具|4");

  Show("list_detail.html");
  WalkWith("clsTW_POServer", wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_EQ(Stored("TW099101234", "AppNO, Name"), "099101234|鉸鏈組件");
  EXPECT_EQ(browser->Clicks().size(), 1u);
  // Two cases from the first list, one from the last page and one from the detail page.
  EXPECT_EQ(Count("SiteID = '7'"), "4");

  // The English class takes a detail page only with its heading.
  Exec("DELETE FROM CaseInfo");
  // The Chinese walks left reports behind, as they left cases. Both have to go, or the two checks
  // for nothing would see the earlier results.
  controller->reports.clear();
  Show("list_detail.html");
  WalkWith("clsTW_POENServer", wtGetIPList | wtDownBasicInf);
  EXPECT_EQ(Count("SiteID = '7'"), "0");
  EXPECT_TRUE(controller->reports.empty());
}

TEST_P(TwPoWalkTest, PageNoLongerReadable) {
  Show("answer_list.html");
  // The page stops answering after four reads, in the middle of the list. The walk must then
  // report failure and leave the next button alone, though going on to the next page was asked
  // for.
  browser->AllowReads(4);
  WalkWith("clsTW_POServer", wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_EQ(ThreadAdapterState().g_ret, wtFailedGetList);
  EXPECT_TRUE(browser->Clicks().empty());
}

// Each fixture class needs its own instantiation, even though the second serves the same adapters.
INSTANTIATE_TEST_SUITE_P(Sqlite, TwPoTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);
INSTANTIATE_TEST_SUITE_P(Sqlite, TwPoWalkTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
