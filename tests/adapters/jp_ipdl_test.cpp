// The Japanese office adapter over its fixture pages (Shift_JIS as the IPDL
// serves them), each case run through the engine's per-case driver: the
// form-post chain with the page script's values, the record's INID rows,
// the picture beside the abstract, the progress information, the page
// images merged into the document, the no-hit and no-abstract answers, and
// the PAJ and FI list walks.

#include <gtest/gtest.h>

#include <string>

#include "adapters/east_asia/jp_ipdl_pages.h"
#include "adapters/frame/replace_text.h"
#include "platform/http/charset.h"
#include "tests/adapters/case_world.h"
#include "tests/adapters/site_rows.h"

namespace {

using namespace brivo;
using testsupport::CommandOutput;
using testsupport::Reply;

constexpr const char* kClass = "clsJP_IPDLServer";

// The fixture's bytes go out undecoded with the charset named in the content type, so turning them
// into UTF-8 is left to the code under test.
Reply ShiftJis(const std::string& file) {
  return Reply::Ok(adaptertest::SiteFixture("jp_ipdl", file), "text/html; charset=Shift_JIS");
}

// Each test gets one stored case for site 60 and a local server that answers only the routes it
// registers. A test then runs the adapter once per row or scenario and reads the outcome from the
// case's columns, its files and the server's request log.
class JpIpdlTest : public adaptertest::CaseWorld {
 protected:
  void SetUp() override {
    CaseWorld::SetUp();
    // A skip or fatal failure in the base SetUp only ends that function, so it has to be checked
    // here before the database is touched.
    if (IsSkipped() || HasFatalFailure()) return;
    Store();
  }
  // Kept apart from SetUp because AnswersWithLess deletes the case and stores it again for each
  // row. The site number must be the same in both statements, or the adapter would not start at
  // the local server.
  void Store() {
    StoreCase(60, "JP,2005-123456,A");
    Exec("UPDATE Site SET PageURL = '" + site.Url("/PA1/search.ipdl") + "' WHERE ID = 60");
  }
  // Tests call this again for a path that ServeChain has already registered and rely on the later
  // answer replacing the earlier one, so overrides must come after ServeChain.
  void Serve(const std::string& method, const std::string& path, const std::string& file) {
    site.On({.method = method, .path = path}, ShiftJis(file));
  }
  // Registers every page a full run needs. Only the list and the record vary by argument, as they
  // decide whether there is a hit and whether an English abstract exists; other pages are
  // overridden afterwards with Serve.
  void ServeChain(const std::string& list = "list.html", const std::string& record = "record.html") {
    Serve("GET", "/PA1/search.ipdl", "search.html");
    Serve("POST", "/PA1/result.ipdl", "result_frames.html");
    Serve("GET", "/PA1/list.ipdl", list);
    Serve("POST", "/PA1/record.ipdl", record);
    Serve("POST", "/PA1/paj.ipdl", "paj_frames.html");
    Serve("GET", "/PA1/menu.ipdl", "menu.html");
    Serve("GET", "/PA1/abstract.ipdl", "abstract.html");
    Serve("POST", "/PA1/keika.ipdl", "keika_frames.html");
    Serve("GET", "/PA1/keika_list.ipdl", "keika_list.html");
    Serve("POST", "/PA1/trans.ipdl", "trans.html");
    Serve("GET", "/Tokujitu/image.ipdl", "image_frames.html");
    // One fixture GIF serves both as the scanned page and as the picture beside the abstract.
    site.On({.path = "/imgdata/page.gif"}, Reply::Ok(adaptertest::SiteFixture("jp_ipdl", "page.gif"), "image/gif"));
    site.On({.path = "/PA1/image/2005123456.gif"},
            Reply::Ok(adaptertest::SiteFixture("jp_ipdl", "page.gif"), "image/gif"));
  }
  // A new adapter is made for each run, so nothing held in its members carries over between rows
  // of a table test. The temporary lives until RunCase has returned.
  void Run(int32_t work) { RunCase(*adaptertest::CreateAdapter(kClass), work); }
  // Matches on the path alone, whatever the method or query, and keeps the order of arrival, so an
  // index into the result is the position of the request among those for that path.
  std::vector<testsupport::RecordedRequest> Requests(const std::string& path) const {
    std::vector<testsupport::RecordedRequest> found;
    for (const auto& r : site.Requests())
      if (r.path == path) found.push_back(r);
    return found;
  }
};

// All work bits go in at once, so the items share a single search and a single record post, which
// the request counts further down confirm.
TEST_P(JpIpdlTest, WholeCase) {
  ServeChain();
  Run(wtDownBasicInf | wtSaveHtmlPage | wtDownLawStatus | wtDownFamily | wtDownCited | wtDownDoc |
      wtDownDocFrontPage | wtDownAbstractPic);
  // Across these tests the case ends as 8 when no item failed and as 3 when one did. An item
  // column holds 1 for a file obtained, 2 where the office has none, 3 for a failure, and stays
  // blank if the item was never reached. LawStatus and its date match the last row of the list,
  // with 20.06.2006 stored as 2006-06-20.
  ExpectColumns({
      {"DownloadStatusID", "8"},
      {"ErrInfo", ""},
      {"PubNO", "2005-123456"},
      {"PubDate", "2005-05-12"},
      {"IntClass", "E05D 7/00"},
      {"AppNO", "2004-123456"},
      {"Applicant", "ウィジェット株式会社 WIDGET KK"},
      {"AppDate", "2004-04-15"},
      {"Inventor", "YAMADA TARO"},
      {"Priority", "Priority number :\tPriority date :\tPriority country :\r\n2003-123456\t2003-04-16\tJP\r\n"},
      {"Name", "HINGE ASSEMBLY"},
      {"Abstract", "PROBLEM TO BE SOLVED: To join two leaves."},
      {"LawStatus", "Registration"},
      {"LawStatusBeginDate", "2006-06-20"},
      {"LawStatusList",
       "Request for examination\tRequested (15.04.2004)\r\nNotice of reasons\tDispatched (02.03.2006)\r\n"
       "Registration\tPatent granted (20.06.2006)\r\n"},
      {"HtmlStatusID", "1"},
      {"APicStatusID", "1"},
      {"DocStatusID", "1"},
      {"DocFStatusID", "1"},
  });
  // The search form took the number and kind code of the case key.
  const auto search = Requests("/PA1/result.ipdl");
  // Must be an ASSERT, since the next line indexes the first element.
  ASSERT_EQ(search.size(), 1u);
  // The key JP,2005-123456,A supplies both values: its middle part becomes N2001 and its kind code
  // N1001.
  EXPECT_NE(search[0].body.find("N2001=2005-123456&N1001=A"), std::string::npos) << search[0].body;
  // The record post carried the page script's values.
  const auto record = Requests("/PA1/record.ipdl");
  ASSERT_EQ(record.size(), 1u);
  // The whole body is compared, so a missing, extra or reordered field fails the test.
  EXPECT_EQ(record[0].body,
            "N0500=JP2005123456A&N0501=200512340003&N0502=0001&N0503=0&N0504=2&N0510=0&N0002=1234567&N0001=15"
            "&N0000=523");
  // Three pages asked for by their selector, the first again for the front page only when not cached.
  const auto pages = Requests("/Tokujitu/image.ipdl");
  // Exactly three requests although the front page was asked for as well: it was made from the
  // page already fetched. The count agrees with the tail 0003 of N0501 above.
  ASSERT_EQ(pages.size(), 3u);
  // Pages are numbered from 1, so the third request asks for 3. The ampersands on both sides keep
  // a longer number or field name from matching.
  EXPECT_NE(pages[2].query.find("&N0502=3&"), std::string::npos) << pages[2].query;
  EXPECT_EQ(pages[0].query.find("N0000="), std::string::npos) << pages[0].query;  // dropped after the record post
  const std::string doc = CaseFile("Doc.pdf");
  ASSERT_FALSE(doc.empty());
  EXPECT_NE(CommandOutput("pdfinfo '" + doc + "'").find("Pages:           3"), std::string::npos);
  // Bookmarks carry the names of the page images. Checking the first and the last shows that the
  // outline spans the document.
  const std::string outline = CommandOutput("qpdf --json --json-key=outlines '" + doc + "'");
  for (const char* title : {"000001.gif", "000003.gif"}) EXPECT_NE(outline.find(title), std::string::npos) << outline;
  EXPECT_NE(CommandOutput("pdfinfo '" + CaseFile("DocFrontPage.pdf") + "'").find("Pages:           1"),
            std::string::npos);
}

// Answers that lack something without being errors: every row must end as 8, and what is absent
// shows up as a blank or a 2.
TEST_P(JpIpdlTest, AnswersWithLess) {
  const struct {
    const char* name;
    const char* list;
    const char* record;
    const char* keika;
    int32_t work;
    // The list's backing array lives as long as the rows array because the rows are
    // brace-initialised in place. Copying a row out and using it after the array is gone would
    // leave the list dangling.
    std::initializer_list<adaptertest::ColumnValue> columns;
  } rows[] = {
      {"no hit: every item done, nothing fetched", "list_no_hit.html", "record.html", "keika_list.html",
       wtDownDoc, {{"DownloadStatusID", "8"}, {"DocStatusID", ""}, {"ErrInfo", ""}}},
      {"no English abstract: only the document", "list.html", "record_no_paj.html", "keika_list.html",
       wtDownBasicInf | wtSaveHtmlPage | wtDownAbstractPic | wtDownLawStatus | wtDownDoc,
       {{"DownloadStatusID", "8"}, {"HtmlStatusID", "2"}, {"APicStatusID", "2"}, {"DocStatusID", "1"},
        {"PubNO", ""}, {"ErrInfo", ""}}},
      {"not registered", "list.html", "record.html", "keika_not_registered.html", wtDownLawStatus,
       {{"DownloadStatusID", "8"}, {"LawStatus", ""}, {"LawStatusList", ""}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh case for each row, as values written by the previous row could otherwise satisfy or
    // spoil the next comparison.
    Exec("DELETE FROM CaseInfo");
    Store();
    ServeChain(row.list, row.record);
    // Has to follow ServeChain, which registers the default progress page at the same path.
    Serve("POST", "/PA1/keika.ipdl", row.keika);
    site.ClearRequests();
    Run(row.work);
    ExpectColumns(row.columns);
  }
}

// Two items fail for different reasons in one run. The second is still attempted after the first
// has failed, and ErrInfo keeps both messages.
TEST_P(JpIpdlTest, FailedPostAndPageRequestWithoutCount) {
  ServeChain();
  site.On({.method = "POST", .path = "/PA1/keika.ipdl"}, Reply::WithStatus(404, "Not Found"));
  Serve("POST", "/PA1/trans.ipdl", "record.html");  // no form1: no page request
  Run(wtDownLawStatus | wtDownDoc);
  ExpectColumns({{"DownloadStatusID", "3"}, {"LawStatus", ""}, {"DocStatusID", "3"}});
  const std::string errInfo = Column("ErrInfo");
  // Counted rather than just searched for, so a failure written twice would be noticed.
  EXPECT_EQ(adaptertest::CountOf(errInfo, "[WN_DownLawStatus]:[Err_GetPageDataSend]Status:404;statusText:Not Found"),
            1u)
      << errInfo;
  EXPECT_EQ(adaptertest::CountOf(errInfo, "[WN_DownDoc]:[Err_Download]"), 1u) << errInfo;
}

// Starts from the record without an English abstract, where the page request is built from the
// record's own form.
TEST_P(JpIpdlTest, PageRequestWithoutPageCount) {
  ServeChain("list.html", "record_no_paj.html");
  // A record form whose N0501 has too few digits for a page count.
  site.On({.method = "POST", .path = "/PA1/record.ipdl"},
          Reply::Ok(adapters::ReplaceText(adaptertest::SiteFixture("jp_ipdl", "record_no_paj.html"), "200512340002", "2005"),
                    "text/html; charset=Shift_JIS"));
  Run(wtDownDoc);
  ExpectColumns({{"DownloadStatusID", "3"}, {"DocStatusID", "3"}});
  ExpectErrInfo("[WN_DownDoc]:[Err_ParsingFormat]");
  // The format error has to come before any image request, since without a count there is no
  // telling how many pages to ask for.
  EXPECT_TRUE(Requests("/Tokujitu/image.ipdl").empty());
}

TEST_P(JpIpdlTest, NoHitFetchesNothingMore) {
  ServeChain("list_no_hit.html");
  Run(wtDownDoc);
  EXPECT_EQ(Column("DownloadStatusID"), "8");
  // The date is stamped although only the document was asked for and nothing was found.
  EXPECT_FALSE(Column("BaseInfUpdateDate").empty());
  EXPECT_TRUE(Requests("/PA1/record.ipdl").empty());
  EXPECT_TRUE(Requests("/Tokujitu/image.ipdl").empty());
}

TEST_P(JpIpdlTest, NoEnglishAbstractPageRequest) {
  ServeChain("list.html", "record_no_paj.html");
  Run(wtDownDoc);
  EXPECT_EQ(Column("DocStatusID"), "1");
  const auto pages = Requests("/Tokujitu/image.ipdl");
  // The page number goes into both N0502 and N0001, so page 2 sets each to 2. N0501 ends in 0002,
  // hence the two requests.
  ASSERT_EQ(pages.size(), 2u);
  // Only the whole fields change: "XN0001=15" holds the text "N0001=15" and stays.
  EXPECT_EQ(pages[1].query, "N0500=JP2005123456A&N0501=200512340002&N0502=2&N0504=0&XN0001=15&N0001=2");
}

// The first letter decides: A, B and C give 2, while U, Y and Z give 3, with a following digit
// ignored. Lower case, other letters and an empty kind code fall to 99.
TEST_P(JpIpdlTest, CaseTypes) {
  const struct {
    const char* kind;
    const char* type;
  } rows[] = {{"A", "2"}, {"B1", "2"}, {"C", "2"}, {"U", "3"}, {"Y2", "3"}, {"Z", "3"}, {"a", "99"}, {"S", "99"}, {"", "99"}};
  for (const auto& r : rows) EXPECT_EQ(adapters::jpipdl::GetCaseTypeID(r.kind), r.type) << r.kind;
}

// Builds the nested frames by hand, because the test browser does not load them, and records
// clicks made inside them.
class JpIpdlWalkTest : public adaptertest::SiteWorld {
 protected:
  // The bytes are decoded before they are written to the document. The handler captures this, so a
  // page must not be clicked once the fixture is gone; it stores the element's markup as text,
  // which does not depend on the document.
  html::Document Page(const std::string& file, const std::string& path) {
    html::Document d;
    d.Write(http::DecodeToUtf8(adaptertest::SiteFixture("jp_ipdl", file), "shift_jis"), site.Url(path));
    // The host's browser loads its frames itself; here a click in one is recorded.
    d.SetClickHandler([this](const html::Node& n) { clicks.push_back(n.OuterHTML()); });
    return d;
  }
  std::vector<std::string> clicks;
};

// Three walks share one database and one click list, so the counts are running totals and the
// order of the blocks matters.
TEST_P(JpIpdlWalkTest, PajListPagesOnAndFiListDoesNot) {
  ThreadAdapterState().g_Site->SetPageInterval("1000");
  ShowPage(adaptertest::SiteFixture("jp_ipdl", "paj_host.html"), "/PA1/PA1LIST_frame.ipdl");
  html::Document host = browser->Document();
  html::Document list = Page("paj_list.html", "/PA1/PA1LIST.ipdl");
  // The NEXT image sits two frames down: the navigation frame is inside the list, which is itself
  // inside the host's MAIN frame.
  list.AttachFrameDocument(*list.GetElementById("NAVI"), Page("paj_navi.html", "/PA1/navi.ipdl"));
  host.AttachFrameDocument(*host.GetElementById("MAIN"), list);
  WalkWith(kClass, wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  ASSERT_EQ(clicks.size(), 1u) << EngineLog();
  EXPECT_NE(clicks[0].find("alt=NEXT>"), std::string::npos) << clicks[0];
  // The PAJ number counts years by the Heisei era, so 11 becomes 1988 + 11 = 1999 in the key while
  // PubNO keeps the office's form. The kind code A gives type 2.
  EXPECT_EQ(Stored("JP,1999-204957,A", "PubNO, Name, CountryCode, CaseTypeID"), "11-204957|HINGE|JP|2");
  EXPECT_EQ(Stored("JP,2005-000042,U", "CaseTypeID"), "3");
  EXPECT_EQ(Count("SiteID = '7'"), "2");

  // The next list page has no NEXT image: no click.
  ShowPage(adaptertest::SiteFixture("jp_ipdl", "paj_host.html"), "/PA1/PA1LIST_frame.ipdl");
  host = browser->Document();
  list = Page("paj_list_2.html", "/PA1/PA1LIST.ipdl");
  list.AttachFrameDocument(*list.GetElementById("NAVI"), Page("paj_navi_last.html", "/PA1/navi.ipdl"));
  host.AttachFrameDocument(*host.GetElementById("MAIN"), list);
  WalkWith(kClass, wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  // Still the one click from the first page, as the list is never cleared.
  EXPECT_EQ(clicks.size(), 1u);
  EXPECT_EQ(Stored("JP,2006-111111,B", "Name, CaseTypeID"), "WHEEL|2");
  EXPECT_EQ(Count("SiteID = '7'"), "3");

  ShowPage(adaptertest::SiteFixture("jp_ipdl", "fi_host.html"), "/Tokujitu/tjftermenk.ipdl");
  host = browser->Document();
  host.AttachFrameDocument(*host.GetElementById("tjlistfen"), Page("fi_list.html", "/Tokujitu/list.ipdl"));
  WalkWith(kClass, wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  // No click is added even though the automatic paging bit is set.
  EXPECT_EQ(clicks.size(), 1u);
  EXPECT_EQ(Stored("JP,2005-204957,U", "PubNO, CountryCode, CaseTypeID"), "2005-204957|JP|3");
  EXPECT_EQ(Stored("JP,1999-204958,A", "PubNO, CaseTypeID"), "11-204958|2");
  // The three PAJ cases plus two from this list.
  EXPECT_EQ(Count("SiteID = '7'"), "5");  // the heading row is no case

  // An address with none of the markers starts no walk.
  controller->reports.clear();
  // The reports of the earlier walks were cleared first, so an empty list here can only mean that
  // this walk reported nothing.
  ShowPage(adaptertest::SiteFixture("jp_ipdl", "fi_host.html"), "/Tokujitu/other.ipdl");
  WalkWith(kClass, wtGetIPList | wtDownBasicInf);
  EXPECT_TRUE(controller->reports.empty());
}

TEST_P(JpIpdlWalkTest, PageNoLongerReadable) {
  ShowPage(adaptertest::SiteFixture("jp_ipdl", "paj_host.html"), "/PA1/PA1LIST_frame.ipdl");
  html::Document host = browser->Document();
  html::Document list = Page("paj_list.html", "/PA1/PA1LIST.ipdl");
  list.AttachFrameDocument(*list.GetElementById("NAVI"), Page("paj_navi.html", "/PA1/navi.ipdl"));
  host.AttachFrameDocument(*host.GetElementById("MAIN"), list);
  // Set once the frames are in place, so that the limit applies to the walk alone. Four depends on
  // how often the walk reads the page; changing that moves the point of failure.
  browser->AllowReads(4);
  WalkWith(kClass, wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_EQ(ThreadAdapterState().g_ret, wtFailedGetList);
  EXPECT_TRUE(clicks.empty());
}

// A parameterised suite runs only through its own instantiation, so each of the two fixtures needs
// a line here.
INSTANTIATE_TEST_SUITE_P(Sqlite, JpIpdlTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);
INSTANTIATE_TEST_SUITE_P(Sqlite, JpIpdlWalkTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
