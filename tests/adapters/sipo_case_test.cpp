// The Chinese office adapter over its fixture pages (GBK, as the office
// serves them), each case driven by the engine's per-case driver against a
// loopback stand-in of the office's case pages, legal-status search and
// page-image server: the bibliography of both layouts, the legal status,
// the documents of inventions and designs merged with their bookmarks, the
// front page, and the abstract picture cut from it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/image/decode.h"
#include "platform/regex/regexp.h"
#include "tests/adapters/case_world.h"
#include "tests/adapters/site_rows.h"
#include "tests/support/command_output.h"

namespace {

using namespace brivo;

constexpr const char* kInventionPage = "/sipo/zljs/hyjs-yx-new.jsp";
constexpr const char* kDesignPage = "/sipo/zljs/hyjs-browsewg.jsp";
constexpr const char* kLawStatus = "/sipo/zljs/FlztResult.jsp";
// This path ends in a slash because page names such as 000001.tif are appended to it, while the
// PDF path below is already a whole file.
constexpr const char* kTifPath = "/fm/2009/20090916/200910123456.7/";
constexpr const char* kPdfPath = "/fm/2011/20110105/200910123456.7/101234567B.PDF";
constexpr const char* kDesignPath = "/books/wg/2010/20100113/200930123456.7/";

// Rows are filled by position, so the order of the fields is part of every row. The last three
// have defaults, and a row that needs a later one must spell out those before it, as the design
// rows do with an empty file list.
struct CaseRow {
  const char* name;
  int32_t work;
  // "GET path" or "POST path" -> fixture of sipo/ served there; others get 404.
  std::map<std::string, std::string> served;
  // These win over the defaults that Run fills in: a row with CaseTypeID 4 is stored as 4, one
  // without it as 2.
  std::map<std::string, std::string> before;  // columns of the stored case
  std::map<std::string, std::string> columns;  // afterwards
  // The part must occur exactly once in the column, so an error written twice fails the row as
  // surely as a missing one.
  std::string errInfo;  // a part of ErrInfo, once; "" for an empty one
  const char* status;   // DownloadStatusID
  std::vector<std::string> files = {};  // made in the download folder
  // Path of the stored case's URL. Naming another page here does not serve it; the row needs a
  // route for it in served as well.
  std::string page = kInventionPage;
  // Keys are relative to the download folder and may hold a subfolder, as in Pages/000001.tif.
  std::map<std::string, std::string> cached = {};  // download-folder file -> fixture put there before
};

std::map<std::string, std::string> With(std::map<std::string, std::string> pages,
                                        const std::map<std::string, std::string>& more) {
  for (const auto& [route, file] : more) pages.insert_or_assign(route, file);
  return pages;
}

const std::map<std::string, std::string> kInvention = {{std::string("GET ") + kInventionPage, "invention.html"}};
const std::map<std::string, std::string> kDesign = {{std::string("GET ") + kDesignPage, "design.html"}};
// Built from kInvention when the program starts. Objects of one file are initialised in the order
// they are written, so the base map must stay above this one.
const std::map<std::string, std::string> kInventionFiles =
    With(kInvention, {{std::string("GET ") + kTifPath + "000001.tif", "front_000001.tif"},
                      {std::string("GET ") + kTifPath + "000002.tif", "front_000002.tif"},
                      {std::string("GET ") + kPdfPath, "grant.pdf"}});
const std::map<std::string, std::string> kDesignFiles =
    With(kDesign, {{std::string("GET ") + kDesignPath + "000001.jpg", "design_000001.jpg"},
                   {std::string("GET ") + kDesignPath + "000002.jpg", "design_000002.jpg"},
                   {std::string("GET ") + kDesignPath + "000003.jpg", "design_000003.jpg"}});

// Run stores and downloads one case, and Check adds the comparisons that a row describes. Tests
// that look at something other than the row's columns and files call Run and do their own checks.
class SipoCaseTest : public adaptertest::SiteWorld {
 protected:
  // Runs one case of site 1 with the row's work through the per-case driver.
  // prepare runs once the case is stored, before the adapter.
  void Run(const CaseRow& row, testsupport::FixtureServer& office, const std::function<void()>& prepare = {}) {
    for (const auto& [route, file] : row.served) {
      // The first blank separates method and path: "GET /a" gives "GET" and "/a". A route without
      // a blank would put its whole text in both, so the method cannot be left out here.
      const auto blank = route.find(' ');
      office.On({.method = route.substr(0, blank), .path = route.substr(blank + 1)},
                testsupport::Reply::Ok(adaptertest::SitePage("sipo/" + file, office.Url(""))));
    }
    // Must come before the adapter runs, since the legal-status search and the page images are
    // reached through these settings and not through the case's URL.
    PointSettingsAt({"SIPOLawStatusServer", "SIPOImageServer"}, office.Url(""));
    std::map<std::string, std::string> columns = row.before;
    // emplace leaves a key that is already there alone, so these three lines only fill what the
    // row did not give.
    columns.emplace("CaseTypeID", "2");
    columns.emplace("AppNO", "200910123456.7");
    columns.emplace("URL", office.Url(row.page + "?recid=CN200910123456.7&leixin=fmzl"));
    // From here on id names the new case. DownloadFolder and Column depend on it, so the cached
    // files and prepare have to follow this line. Storing also deletes the cases of earlier rows,
    // and a new ID means a new folder, so no files carry over either.
    id = StoreNewCase(1, columns);
    for (const auto& [file, fixture] : row.cached) {
      const std::filesystem::path target = std::filesystem::path(DownloadFolder()) / file;
      std::filesystem::create_directories(target.parent_path());
      // The stream is a temporary and closes at the end of the statement, so the bytes are on disk
      // before the adapter looks for them. It would fail without a word if the folder were
      // missing, hence the line before.
      std::ofstream(target, std::ios::binary) << adaptertest::SiteFixture("sipo", fixture);
    }
    if (prepare) prepare();
    RunStoredCase("clsSIPOServer", 1, id, row.work);
  }
  std::string Column(const std::string& column) { return StoredColumn(id, column); }
  // The row's name is added to each failure message, because the checks of all rows share the same
  // source lines. A column that is NULL reads as "", so an expected "" covers both a value never
  // written and one that was emptied.
  void Check(const CaseRow& row, testsupport::FixtureServer& office) {
    SCOPED_TRACE(row.name);
    Run(row, office);
    for (const auto& [column, value] : row.columns) EXPECT_EQ(Column(column), value) << column;
    const std::string errInfo = Column("ErrInfo");
    if (row.errInfo.empty()) {
      EXPECT_EQ(errInfo, "");
    } else {
      EXPECT_EQ(adaptertest::CountOf(errInfo, row.errInfo), 1u) << errInfo;
    }
    EXPECT_EQ(Column("DownloadStatusID"), row.status);
    for (const std::string& file : row.files)
      EXPECT_TRUE(std::filesystem::is_regular_file(DownloadFolder() + "/" + file)) << file;
  }
  void Check(const CaseRow& row) {
    testsupport::FixtureServer office("sipo");
    Check(row, office);
  }
  // Built from id, not from the adapter's current case as in SiteWorld, so it can be used between
  // storing the case and running the adapter.
  std::string DownloadFolder() const { return base / ("Cases/" + id + "/Download"); }
  std::string PdfInfo(const std::string& file) const {
    return testsupport::CommandOutput("pdfinfo '" + DownloadFolder() + "/" + file + "'");
  }
  std::string Outlines(const std::string& file) const {
    return testsupport::CommandOutput("qpdf --json=2 --json-key=outlines '" + DownloadFolder() + "/" + file + "'");
  }

  // The case stored last. After a loop over rows, Column, DownloadFolder, PdfInfo and Outlines
  // therefore speak of the last row only.
  std::string id;
};

// A picture of the 230 point square at 200 dots per inch, dark throughout
// where the front page shows the drawing (260 to 490 points below the top).
void ExpectDrawing(const std::string& file) {
  // The size follows from the square: 230 points / 72 * 200 = 638.9, so 639 pixels, with one pixel
  // left for rounding. The three samples lie near two opposite corners and at the middle, so a cut
  // that is shifted or too large meets light paper at one of them. Only the first channel is read,
  // and the limit of 60 instead of 0 leaves room for JPEG loss.
  const img::Bitmap picture = img::LoadImageFile(file);
  EXPECT_NEAR(picture.width, 639, 1);
  EXPECT_NEAR(picture.height, 639, 1);
  for (const auto& [x, y] : {std::pair{20, 20}, {320, 320}, {620, 620}})
    EXPECT_LT(picture.Row(y)[x * picture.channels], 60) << x << "," << y;
}

// Old values in the before columns separate a field written empty from one left alone: in the
// design row ParentApp goes from "old" to "", while IntPubLan stays "kept". The table that ends
// early shows that fields read before the break are stored (AppNO, Inventor) although the item
// fails, and that CountryCode keeps its "XX".
TEST_P(SipoCaseTest, Bibliography) {
  const CaseRow rows[] = {
      {"fixed-cell layout of an invention",
       wtDownBasicInf | wtSaveHtmlPage,
       kInvention,
       {},
       {{"AppNO", "200910123456.7"},
        {"AppDate", "2009-03-12"},
        {"Name", "一种铰链装置"},
        {"PubNO", "CN101234567A"},
        {"PubDate", "2009-09-16"},
        {"NatClass", "E05D3/02"},
        {"ParentApp", ""},
        {"IntClass", "E05D3/02;E05D7/00"},
        {"RegDate", "2011-01-05"},
        {"Priority", "2008.03.14 JP 2008-065432"},
        {"Applicant", "株式会社铰链制作所"},
        {"ApplicantAddress", "日本国东京都千代田区"},
        {"Inventor", "山田太郎;李明"},
        {"IntAppNO", "PCT/JP2009/054321"},
        {"IntAppDate", "2009-03-09"},
        {"IntPubNO", "WO2009/113456"},
        {"IntPubLan", "日"},
        {"IntPubDate", "2009-09-17"},
        {"EnterCountryDate", "2009-11-10"},
        {"Agency", "中国专利代理（香港）有限公司"},
        {"Agent", "王伟"},
        {"Abstract", "一种铰链装置，包括第一铰链片和第二铰链片。"},
        {"CaseTypeID", "2"},
        {"CountryCode", "CN"},
        {"HtmlStatusID", "1"}},
       "",
       "8",
       {"Page.htm"}},
      {"utility model: three tables, a PCT number without date, more words before the date",
       wtDownBasicInf,
       {{std::string("GET ") + kInventionPage, "utility.html"}},
       // The case is the page's: its own application.
       {{"AppNO", "201020123456.X"}, {"IntAppDate", "2009-01-01"}, {"Abstract", "old"}},
       {{"AppNO", "201020123456.X"},
        {"RegDate", ""},
        {"ApplicantAddress", "100081 北京市海淀区"},
        {"IntAppNO", "PCT/CN2010/070123"},
        {"IntAppDate", "2009-01-01"},
        {"IntPubNO", "WO2010/081234 中文"},
        {"IntPubLan", "英文"},
        {"IntPubDate", "2010-07-22"},
        {"Abstract", "old"},
        {"CaseTypeID", "3"}},
       "",
       "8"},
      {"bracketed layout of a design",
       wtDownBasicInf,
       kDesign,
       {{"AppNO", "200930123456.7"}, {"ParentApp", "old"}, {"IntPubLan", "kept"}},
       {{"AppNO", "200930123456.7"},
        {"AppDate", "2009-05-20"},
        {"Name", "座椅"},
        {"PubNO", "CN301234567"},
        {"PubDate", "2010-01-13"},
        {"NatClass", "06-01"},
        {"ParentApp", ""},
        {"IntClass", "06-01(9)"},
        {"RegDate", "2010-01-13"},
        {"Priority", ""},
        {"Applicant", "广州家具有限公司"},
        {"ApplicantAddress", "510000 广东省广州市"},
        {"Inventor", "黄华"},
        {"IntAppNO", ""},
        {"IntPubLan", "kept"},
        {"Agency", "广州专利事务所"},
        {"Agent", "周杰"},
        {"Abstract", "本外观设计产品的名称为座椅。"},
        {"CaseTypeID", "4"},
        {"CountryCode", "CN"}},
       "",
       "8",
       {},
       kDesignPage},
      {"fixed-cell table ending after nine rows",
       wtDownBasicInf,
       {{std::string("GET ") + kInventionPage, "short.html"}},
       {{"CountryCode", "XX"}},
       {{"AppNO", "200910654321.0"}, {"Inventor", "陈明"}, {"CaseTypeID", "2"}, {"CountryCode", "XX"}},
       "[WN_DownBasicInf]:",
       "3"},
      {"no table at all",
       wtDownBasicInf | wtSaveHtmlPage,
       {{std::string("GET ") + kInventionPage, "no_table.html"}},
       {},
       {{"AppNO", "200910123456.7"}, {"CountryCode", ""}, {"HtmlStatusID", "3"}},
       "[WN_DownBasicInf]:[Err_ParsingFormat]",
       "3"},
      {"bracketed label with one table",
       wtDownBasicInf,
       {{std::string("GET ") + kInventionPage, "design_one_table.html"}},
       {},
       {{"AppNO", "200910123456.7"}, {"CountryCode", ""}},
       "[WN_DownBasicInf]:[Err_ParsingFormat]",
       "3"},
  };
  for (const CaseRow& row : rows) Check(row);
  EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/Page.htm"));  // the last page had no table
  EXPECT_NE(EngineLog().find("DownBasicInf"), std::string::npos);
}

TEST_P(SipoCaseTest, LegalStatus) {
  // Adds the answer of the search to the case page. A row that passes plain kInvention has no
  // route for the search, which is how the 404 in the last row comes about.
  const auto law = [](const char* reply) { return With(kInvention, {{std::string("POST ") + kLawStatus, reply}}); };
  // Serves as both the stored and the expected columns in three rows, so those rows prove that
  // nothing was overwritten.
  const std::map<std::string, std::string> old = {
      {"LawStatus", "old"}, {"LawStatusBeginDate", "2000-01-01"}, {"LawStatusList", "old\t2000.01.01\r\n"}};
  // The first event gives the status and its date, the date rewritten from 2011.01.05 to
  // 2011-01-05. The list keeps the dots, the heading line, a tab between the cells and a line end
  // after every row, the last one included. Finding no record counts as success (8, no error),
  // while a page without the events or a failed search gives 3.
  const CaseRow rows[] = {
      {"three events",
       wtDownLawStatus,
       law("law_status.html"),
       old,
       {{"LawStatus", "授权"},
        {"LawStatusBeginDate", "2011-01-05"},
        {"LawStatusList",
         "法律状态\t法律状态公告日\r\n授权\t2011.01.05\r\n实质审查的生效\t2009.11.11\r\n公开\t2009.09.16\r\n"}},
       "",
       "8"},
      {"no record", wtDownLawStatus, law("law_status_none.html"), old, old, "", "8"},
      {"page without the events", wtDownLawStatus, law("law_status_broken.html"), old, old, "[WN_DownLawStatus]:",
       "3"},
      {"search not answering", wtDownLawStatus, kInvention, old, old,
       "[WN_DownLawStatus]:[Err_GetPageDataSend]Status:404;statusText:", "3"},
  };
  for (const CaseRow& row : rows) Check(row);
}

TEST_P(SipoCaseTest, LegalStatusQueryCarriesTheNumberAsItStands) {
  testsupport::FixtureServer office("sipo");
  // The blank and the percent sign in this number are characters that URL encoding would change,
  // so they show whether the number was encoded.
  Run({"query", wtDownLawStatus, With(kInvention, {{std::string("POST ") + kLawStatus, "law_status_none.html"}}),
       {{"AppNO", "2009 1012%3456.7"}}, {}, "", "8"},
      office);
  const auto requests = office.Requests();
  // The first request fetches the case page and the second is the search. The assertion stops the
  // test here, since the lines below index the second entry.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].method, "POST");
  // The number stands twice in the body, both times unencoded, although the fixed text around the
  // second one is percent-encoded.
  EXPECT_EQ(requests[1].body, "textfield1=2009 1012%3456.7&searchword=%C9%EA%C7%EB%BA%C5%3D2009 1012%3456.7%25");
}

// The page files of the first document count from 000001 and the second document's file is 100001,
// so their names sort in the order of the merge.
TEST_P(SipoCaseTest, InventionDocumentsMergedInOrder) {
  testsupport::FixtureServer office("sipo");
  Check({"TIF pages and a PDF document", wtDownDoc, kInventionFiles, {}, {{"DocStatusID", "1"}}, "", "8",
         {"Pages/000001.tif", "Pages/000002.tif", "Pages/100001.pdf", "Doc.pdf"}},
        office);
  std::vector<std::string> fetched;
  for (const auto& request : office.Requests()) {
    if (request.path == kInventionPage) continue;
    fetched.push_back(request.path);
    EXPECT_EQ(request.Header("Use-Agent"), "Mozilla/4.0") << request.path;
  }
  // Comparing the whole list checks the order and also that no file was asked for twice.
  EXPECT_EQ(fetched, (std::vector<std::string>{std::string(kTifPath) + "000001.tif",
                                               std::string(kTifPath) + "000002.tif", kPdfPath}));
  // The blanks are pdfinfo's own column padding and must match exactly.
  EXPECT_NE(PdfInfo("Doc.pdf").find("Pages:           4"), std::string::npos) << PdfInfo("Doc.pdf");
  // The shared pattern object is left as the form lookup found it.
  const auto& re = ThreadAdapterState().g_Common->g_re();
  EXPECT_FALSE(re->IgnoreCase());
  EXPECT_FALSE(re->Multiline());
  const std::string outlines = Outlines("Doc.pdf");
  std::size_t at = 0;
  for (const char* title : {"发明专利申请公开说明书_1.tif", "发明专利申请公开说明书_2.tif", "发明专利说明书_1.pdf"}) {
    // The search includes the quotes on both sides of the title, so a longer title that merely
    // contains this one does not match.
    const std::size_t next = outlines.find(std::string("\"title\": \"") + title + "\"");
    ASSERT_NE(next, std::string::npos) << title << outlines;
    // Each title must stand after the one before it in the JSON text, which makes this a check of
    // the bookmark order and not only of their presence.
    EXPECT_GT(next, at) << title;
    at = next;
  }
  const std::string progress = [&] {
    std::string texts;
    for (const auto& r : controller->reports) texts += r.status + "|";
    return texts;
  }();
  // The texts are joined so that one search proves the three reports came directly after one
  // another. The total is 2 while the TIF pages are loaded and becomes 3 with the PDF, so it is
  // not known in full from the start.
  EXPECT_NE(progress.find("[WN_DownDoc]:1/2|[WN_DownDoc]:2/2|[WN_DownDoc]:3/3|"), std::string::npos) << progress;
}

TEST_P(SipoCaseTest, Documents) {
  // DocStatusID is 1 for a document that was made, 2 where the page offers none and 3 for a
  // failure. The 2 is no error: those rows end with status 8 and an empty ErrInfo.
  const CaseRow rows[] = {
      {"latest document only", wtDownDoc | wpDownDocParam, kInventionFiles, {}, {{"DocStatusID", "1"}}, "", "8",
       {"Pages/100001.pdf", "Doc.pdf"}},
      {"a TIF page missing", wtDownDoc,
       With(kInvention, {{std::string("GET ") + kTifPath + "000001.tif", "front_000001.tif"},
                         {std::string("GET ") + kPdfPath, "grant.pdf"}}),
       // The merge needs every page: the grant document after the failed page is never asked for.
       {}, {{"DocStatusID", "3"}}, "[WN_DownDoc]:[Err_Download]", "3", {"Pages/000001.tif"}},
      {"no document list", wtDownDoc | wtDownDocFrontPage | wtDownAbstractPic,
       {{std::string("GET ") + kInventionPage, "utility.html"}}, {},
       {{"DocStatusID", "2"}, {"DocFStatusID", "2"}, {"APicStatusID", "2"}}, "", "8"},
      {"a document link whose script names no form", wtDownDoc,
       With(kInventionFiles, {{std::string("GET ") + kInventionPage, "invention_no_form.html"}}), {},
       {{"DocStatusID", "3"}}, "[WN_DownDoc]:[Err_ParsingFormat]", "3"},
      {"design page without page links", wtDownDoc, {{std::string("GET ") + kDesignPage, "design_one_table.html"}},
       {}, {{"DocStatusID", "2"}}, "", "8", {}, kDesignPage},
      {"design pages from the first link's folder", wtDownDoc, kDesignFiles, {{"CaseTypeID", "4"}},
       {{"DocStatusID", "1"}}, "", "8", {"Pages/000001.jpg", "Pages/000002.jpg", "Pages/000003.jpg", "Doc.pdf"},
       kDesignPage},
  };
  // The design row has to stay last, because the checks below read the folder of the case stored
  // last and expect its three pages.
  for (const CaseRow& row : rows) Check(row);
  EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/Doc.pdf.tmp"));
  EXPECT_NE(PdfInfo("Doc.pdf").find("Pages:           3"), std::string::npos);
  const std::string outlines = Outlines("Doc.pdf");
  // Bookmarks of a design are the bare file names, without the document title that an invention's
  // bookmarks carry.
  for (const char* title : {"000001.jpg", "000002.jpg", "000003.jpg"})
    EXPECT_NE(outlines.find(std::string("\"title\": \"") + title + "\""), std::string::npos) << outlines;
}

TEST_P(SipoCaseTest, FrontPageAndPicture) {
  // DocStatusID stays empty in the first row: fetching first pages for the front page must not
  // mark the whole document as done.
  const CaseRow rows[] = {
      {"invention: first pages merged, picture cut from the front page",
       wtDownDocFrontPage | wtDownAbstractPic, kInventionFiles, {},
       {{"DocFStatusID", "1"}, {"APicStatusID", "1"}, {"DocStatusID", ""}}, "", "8",
       {"Pages/000001.tif", "Pages/100001.pdf", "DocFrontPage.pdf", "AbstractPic.jpg", "Thumbnail.jpg"}},
      {"design: first page copied as the picture", wtDownDocFrontPage | wtDownAbstractPic, kDesignFiles,
       {{"CaseTypeID", "4"}}, {{"DocFStatusID", "1"}, {"APicStatusID", "1"}}, "", "8",
       {"Pages/000001.jpg", "DocFrontPage.pdf", "AbstractPic.jpg", "Thumbnail.jpg"}, kDesignPage},
      {"first page not served", wtDownDocFrontPage | wtDownAbstractPic, kInvention, {},
       {{"DocFStatusID", "3"}, {"APicStatusID", "3"}}, "[WN_DownDocFrontPage]:[Err_Download]", "3"},
  };
  for (const CaseRow& row : rows) {
    testsupport::FixtureServer office("sipo");
    Check(row, office);
    // The extra checks are chosen by the start of the row's name. Renaming a row would skip them
    // without any failure.
    if (std::string(row.name).starts_with("invention")) {
      // Only page 1 of the TIF document was asked for.
      for (const auto& request : office.Requests()) EXPECT_NE(request.path, std::string(kTifPath) + "000002.tif");
      // One page from each of the two documents, where the whole Doc.pdf has four.
      EXPECT_NE(PdfInfo("DocFrontPage.pdf").find("Pages:           2"), std::string::npos);
      const std::string outlines = Outlines("DocFrontPage.pdf");
      for (const char* title : {"发明专利申请公开说明书_1.tif", "发明专利说明书_1.pdf"})
        EXPECT_NE(outlines.find(std::string("\"title\": \"") + title + "\""), std::string::npos) << outlines;
      ExpectDrawing(DownloadFolder() + "/AbstractPic.jpg");
    }
    if (std::string(row.name).starts_with("design")) {
      // Equal bytes show that the picture is the served file itself and was not decoded and saved
      // again.
      EXPECT_EQ(adaptertest::ReadBytes(DownloadFolder() + "/AbstractPic.jpg"),
                adaptertest::SiteFixture("sipo", "design_000001.jpg"));
    }
  }
}

// A front page in the cache: the engine cuts the picture before the
// adapter runs, from the same square.
TEST_P(SipoCaseTest, EngineCutsThePictureFromACachedFrontPage) {
  testsupport::FixtureServer office("sipo");
  Check({"front page", wtDownDocFrontPage, kInventionFiles, {}, {{"DocFStatusID", "1"}}, "", "8", {"DocFrontPage.pdf"}},
        office);
  // Kept in memory because the next Run stores a new case, whose download folder is a different
  // one.
  const std::string front = adaptertest::ReadBytes(DownloadFolder() + "/DocFrontPage.pdf");
  testsupport::FixtureServer quiet("sipo");
  // The front page was made during the test and is no fixture, so it cannot go through the row's
  // cached files and is written by prepare. The folder of the new case does not exist yet and has
  // to be made first.
  Run({"picture", wtDownAbstractPic, {}, {}, {}, "", "8"}, quiet, [&] {
    std::filesystem::create_directories(DownloadFolder());
    std::ofstream(DownloadFolder() + "/DocFrontPage.pdf", std::ios::binary) << front;
  });
  EXPECT_EQ(Column("APicStatusID"), "1");
  // Not even the case page was asked for, so the picture came from the cached file alone. A server
  // without routes would still count a request.
  EXPECT_EQ(quiet.RequestCount(), 0u);
  ExpectDrawing(DownloadFolder() + "/AbstractPic.jpg");
}

// A front page the toolkit cannot read: the picture item fails, and the
// log names the member and the class.
TEST_P(SipoCaseTest, UnreadableFrontPage) {
  // An HTML fixture is stored under the name of the front page: the file is found in the cache,
  // and only reading it fails.
  Check({"front page that is no PDF", wtDownAbstractPic, kInvention, {}, {{"APicStatusID", "3"}},
         "[WN_DownAbstractPic]:[Err_Download]", "3", {}, kInventionPage, {{"DocFrontPage.pdf", "no_table.html"}}});
  const std::string log = EngineLog();
  // The member name, blanks, then the class name with or without a prefix joined to it.
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(DownAbstractPic\s+\S*clsSIPOServer)"))) << log;
  EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/AbstractPic.jpg"));
}

TEST_P(SipoCaseTest, CachedFilesAreNotFetchedAgain) {
  testsupport::FixtureServer office("sipo");
  // Only the case page is served, so an attempt to fetch a page file would fail the row as well as
  // raise the count. Each of the three parts has its own server, which lets every count start at
  // zero.
  Check({"cached first pages", wtDownDocFrontPage, kInvention, {}, {{"DocFStatusID", "1"}}, "", "8",
         {"DocFrontPage.pdf"}, kInventionPage,
         {{"Pages/000001.tif", "front_000001.tif"}, {"Pages/100001.pdf", "grant.pdf"}}},
        office);
  EXPECT_EQ(office.RequestCount(), 1u);  // the case page only
  testsupport::FixtureServer again("sipo");
  // Stored as an invention, so only the page tells the adapter it is a design.
  Check({"cached design page", wtDownAbstractPic, kDesign, {}, {{"APicStatusID", "1"}}, "", "8",
         {"AbstractPic.jpg", "Thumbnail.jpg"}, kDesignPage, {{"Pages/000001.jpg", "design_000001.jpg"}}},
        again);
  EXPECT_EQ(again.RequestCount(), 1u);
  // A cached PDF document needs no recid from the page's form.
  testsupport::FixtureServer third("sipo");
  Check({"cached PDF document, form without recid", wtDownDoc | wpDownDocParam,
         {{std::string("GET ") + kInventionPage, "invention_no_recid.html"}}, {}, {{"DocStatusID", "1"}}, "", "8",
         {"Doc.pdf"}, kInventionPage, {{"Pages/100001.pdf", "grant.pdf"}}},
        third);
  EXPECT_EQ(third.RequestCount(), 1u);
}

TEST_P(SipoCaseTest, StopAtThePageProgress) {
  // Has to be set before Run, since the report it answers to is sent while the adapter is working.
  controller->answerTo = "[WN_DownDoc]:2/2";
  testsupport::FixtureServer office("sipo");
  Run({"stopped", wtDownDoc | wtDownAbstractPic, kInventionFiles, {}, {}, "", "8"}, office);
  // The report for page 2 goes out before that page is fetched, so stopping there leaves two
  // requests. Neither the merge nor the picture, which was also asked for, follows.
  EXPECT_EQ(office.RequestCount(), 2u);  // the case page and the first TIF page
  EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/Doc.pdf"));
  EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/AbstractPic.jpg"));
}

// TEST_P bodies run only through this line. Another engine added to the values would run every
// test of the class again on it.
INSTANTIATE_TEST_SUITE_P(Sqlite, SipoCaseTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
