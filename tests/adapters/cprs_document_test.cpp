// The CPRS adapter's documents: the PDF documents of an invention and the
// page images of a design, fetched page by page and merged (or copied),
// cached pages, failures, and the front page after the full download or in
// first-pages mode.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/adapters/cprs_world.h"

namespace {

using namespace brivo;
using namespace adaptertest;
// In the two-document list this one comes first and is stored as Pages/000001.pdf, the other as
// Pages/100001.pdf. Rows that fail only kPdfB rely on that order when they expect the first page
// on disk.
const char* kPdfA = "/pdf/CN200810012345X1_A.pdf";
const char* kPdfB = "/pdf/CN200810012345X1_B.pdf";

// Tests change one answer by registering the same path again, through a Serve function or with
// site.On, so they rely on the later registration winning. A failing page must therefore be set
// after the Serve call.
class CprsDocumentTest : public CprsWorld {
 protected:
  void ServeInvention(const std::string& list = "documents.html") {
    Serve("GET", "/Search/Docdb/GetBns.aspx", list);
    Serve("GET", kPdfA, "description.pdf");
    Serve("GET", kPdfB, "claims.pdf");
  }
  void ServeDesign(const std::string& list = "design.html") {
    Serve("GET", "/Search/CN/ShowDesignJPG.aspx", list);
    for (int page = 1; page <= 12; ++page) Serve("GET", DesignImage(page), "page.jpg");
  }
  static std::string DesignImage(int page) {
    char path[80];
    // Six digits with leading zeros: page 1 gives 000001.jpg and page 12 gives 000012.jpg. The
    // path is 50 characters long, well within the 80.
    std::snprintf(path, sizeof path, "/Search/CN/DesignImage/CN200830012345Y1/%06d.jpg", page);
    return path;
  }
  // Reads a result PDF back with outside tools, so pdfinfo and qpdf must be installed. Only the
  // value "pages" selects pdfinfo; any other value gets the bookmarks as JSON.
  std::string Pdf(const std::string& file, const std::string& what) const {
    const std::string path = DownloadFolder() + "/" + file;
    if (what == "pages") return adaptertest::CommandOutput("pdfinfo '" + path + "'");
    return adaptertest::CommandOutput("qpdf --json --json-key=outlines '" + path + "'");
  }
  // Plain substring search. pdfinfo lines its values up in a column, so the blanks in an expected
  // "Pages:" text must match its padding exactly.
  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
  std::vector<std::string> Progress() const {
    std::vector<std::string> texts;
    for (const auto& report : controller->reports) texts.push_back(report.status);
    return texts;
  }
  // Opened in binary mode so that no byte is translated. A file that cannot be opened gives an
  // empty string, not an error.
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
};

TEST_P(CprsDocumentTest, InventionDocuments) {
  ServeInvention();
  PlayWith("detail.html", kCprsInventionColumns,
           {"two PDF documents merged", wtDownDoc, 0, {}, {}, kCprsInvention, {{"DocStatusID", "1"}},
            {"Pages/000001.pdf", "Pages/100001.pdf", "Doc.pdf"}, true, ""});
  EXPECT_TRUE(Has(Pdf("Doc.pdf", "pages"), "Pages:           2"));
  const std::string outline = Pdf("Doc.pdf", "outlines");
  EXPECT_LT(outline.find("发明专利申请公开说明书.pdf"), outline.find("发明专利说明书.pdf")) << outline;
  // The PNo value is "APP" followed by the case key, CN200810012345X1.
  EXPECT_TRUE(Has(Asked(), "GET /Search/Docdb/GetBns.aspx?PNo=APPCN200810012345X1&type=CN\n")) << Asked();

  ServeInvention("documents_grant.html");
  PlayWith("detail.html", kCprsInventionColumns,
           {"one PDF document is copied", wtDownDoc, 0, {}, {}, kCprsInvention, {{"DocStatusID", "1"}},
            {"Pages/000001.pdf", "Doc.pdf"}, true, ""});
  // A merge would write a new PDF, so equal bytes show that the single document was copied
  // unchanged.
  EXPECT_EQ(Bytes(DownloadFolder() + "/Doc.pdf"), adaptertest::SiteFixture("cprs", "claims.pdf"));
}

TEST_P(CprsDocumentTest, DesignPages) {
  ServeDesign();
  PlayWith("detail_design.html", kCprsDesignColumns,
           {"twelve page images merged", wtDownDoc, 0, {}, {}, kCprsDesign, {{"DocStatusID", "1"}},
            {"Pages/000001.jpg", "Pages/000012.jpg", "Doc.pdf"}, true, ""});
  EXPECT_TRUE(Has(Pdf("Doc.pdf", "pages"), "Pages:           12"));
  EXPECT_TRUE(Has(Pdf("Doc.pdf", "outlines"), "000012.jpg"));
  const std::vector<std::string> progress = Progress();
  // ASSERT, because front() and back() on an empty vector are undefined.
  ASSERT_EQ(progress.size(), 12u);
  EXPECT_EQ(progress.front(), "[WN_DownDoc]:1/12");
  EXPECT_EQ(progress.back(), "[WN_DownDoc]:12/12");

  // A copied JPEG under the name Doc.pdf would not open as a PDF, so a single image still has to
  // go through the merge.
  ServeDesign("design_one.html");
  PlayWith("detail_design.html", kCprsDesignColumns,
           {"one page image is merged, not copied", wtDownDoc, 0, {}, {}, kCprsDesign, {{"DocStatusID", "1"}},
            {"Doc.pdf"}, true, ""});
  EXPECT_TRUE(Has(Pdf("Doc.pdf", "pages"), "Pages:           1"));
}

TEST_P(CprsDocumentTest, OutcomesOfTheDocumentItem) {
  // Status "1" stands for a stored document, "2" for a site that has none and "3" for a failure. A
  // row needs DocStatusID among its expected columns, because the check after each play reads it
  // with at(), which throws when the key is missing.
  const struct {
    const char* list;  // the document page, "" for a failed one
    std::vector<std::string> missing;  // pages the site does not have
    DownMemberRow row;
  } rows[] = {
      {"documents.html",
       {kPdfA, kPdfB},
       {"cached pages are counted and merged without a fetch", wtDownDoc, 0, {},
        {{"Pages/000001.pdf", "cprs/description.pdf"}, {"Pages/100001.pdf", "cprs/claims.pdf"}}, kCprsInvention,
        {{"DocStatusID", "1"}}, {"Doc.pdf"}, true, ""}},
      {"documents_none.html",
       {},
       {"no document", wtDownDoc, 0, {}, {}, kCprsInvention, {{"DocStatusID", "2"}, {"DocFStatusID", "2"}}, {}, true,
        ""}},
      {"documents.html",
       {},
       {"no case key", wtDownDoc, 0, {}, {}, "?id=200810012345", {{"DocStatusID", "3"}}, {}, false, "[Err_Download]"}},
      {"",
       {},
       {"the document page fails", wtDownDoc, 0, {}, {}, kCprsInvention, {{"DocStatusID", "3"}}, {}, false,
        "[Err_Download]"}},
      {"documents.html",
       {kPdfB},
       {"a page that cannot be had", wtDownDoc, 0, {}, {}, kCprsInvention, {{"DocStatusID", "3"}},
        {"Pages/000001.pdf"}, false, "[Err_GetPageDataSend]Status:404"}},
      {"documents.html",
       {kPdfA},
       {"a merge that fails is no document", wtDownDoc, 0, {}, {{"Pages/000001.pdf", "ca_cpd/000001.pdf"}},
        kCprsInvention, {{"DocStatusID", "3"}}, {}, false, "[Err_Download]"}},
  };
  for (const auto& r : rows) {
    // Clearing before each row leaves only the last row's requests for the check after the loop.
    site.ClearRequests();
    if (*r.list) {
      ServeInvention(r.list);
    } else {
      site.On({.path = "/Search/Docdb/GetBns.aspx"}, adaptertest::NotFound());
    }
    for (const std::string& page : r.missing) site.On({.path = page}, adaptertest::NotFound());
    PlayWith("detail.html", kCprsInventionColumns, r.row);
    EXPECT_FALSE(r.row.columns.at("DocStatusID") == "3" && std::filesystem::exists(DownloadFolder() + "/Doc.pdf"));
  }
  // The last row: a page in the cache that does not open is no page: it is
  // asked for again, and never merged.
  EXPECT_TRUE(Has(Asked(), kPdfA)) << Asked();

  // A repeated page fails the whole item with status "3" instead of being skipped or merged twice.
  ServeDesign("design_twice.html");
  PlayWith("detail_design.html", kCprsDesignColumns,
           {"a design page listed twice is trapped", wtDownDoc, 0, {}, {}, kCprsDesign, {{"DocStatusID", "3"}}, {},
            false, "[Err_Download]"});
}

TEST_P(CprsDocumentTest, AStopAtAPageReportEndsTheItem) {
  ServeDesign();
  ShowCasePage("detail_design.html");
  const auto c = NewCase(kCprsDesign, wtDownDoc);
  // This test drives the adapter directly instead of through PlayWith, so the case type has to be
  // set by hand.
  c->SetCaseTypeID("4");
  // The stop comes as the answer to the third progress report. That report goes out before its
  // page is fetched, so page 2 is on disk and page 3 is not.
  controller->answerTo = "[WN_DownDoc]:3/12";
  const auto adapter = adaptertest::CreateAdapter(adaptertest::kCprsClass);
  EXPECT_FALSE(adapter->DownDoc(wtDownDoc));
  EXPECT_TRUE(std::filesystem::exists(DownloadFolder() + "/Pages/000002.jpg"));
  EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/Pages/000003.jpg"));
}

// Both items requested: the front page takes the first pages the full
// download registered, without asking the site again, only when every
// document gave its own; else its own run asks for them again, and a first
// page that still fails leaves no front page, never one of some documents.
TEST_P(CprsDocumentTest, FrontPageAfterTheFullDownload) {
  struct Row {
    const char* name;
    std::vector<std::string> missing;
    const char* docStatus;
    const char* frontStatus;
    const char* frontPages;  // pdfinfo's count, "" for no file
  };
  const Row rows[] = {
      {"both first pages", {}, "1", "1", "2"},
      // The document stops at its first page that fails.
      {"only one came", {kPdfB}, "3", "3", ""},
      // Every first page failed: a failure, never "the site has none".
      {"none came", {kPdfA, kPdfB}, "3", "3", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ServeInvention();
    for (const std::string& page : row.missing) site.On({.path = page}, adaptertest::NotFound());
    ShowCasePage("detail.html");
    const auto c = NewCase(kCprsInvention, wtDownDoc | wtDownDocFrontPage);
    c->SetCaseTypeID("2");
    c->SetCountryCode("CN");
    const auto adapter = adaptertest::CreateAdapter(adaptertest::kCprsClass);
    // DownDoc returns true in the failing rows too: the outcome is in the status columns. False is
    // what the run stopped by the controller returns in the test above.
    EXPECT_TRUE(adapter->DownDoc(wtDownDoc));
    // From here on the log holds only what the front page run asks for.
    site.ClearRequests();
    EXPECT_TRUE(adapter->DownDocFrontPage(wtDownDocFrontPage));
    if (row.missing.empty()) {
      EXPECT_EQ(Asked(), "");
    } else {
      // In the last row this is kPdfB: the full download stops at the first failure, but the front
      // page run goes on to the second document after kPdfA has failed.
      EXPECT_NE(Asked().find("GET " + row.missing.back() + "\n"), std::string::npos) << Asked();
    }
    EXPECT_EQ(c->DocStatusID(), row.docStatus);
    EXPECT_EQ(c->DocFStatusID(), row.frontStatus);
    // The item's bit in g_ret agrees with the status: set for "1", clear for "3". The std::string
    // is needed because == on two const char* would compare addresses.
    EXPECT_EQ(ThreadAdapterState().g_ret & wtDownDocFrontPage,
              std::string(row.frontStatus) == "3" ? 0 : wtDownDocFrontPage);
    if (*row.frontPages) {
      EXPECT_TRUE(Has(Pdf("DocFrontPage.pdf", "pages"), std::string("Pages:           ") + row.frontPages));
    } else {
      EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/DocFrontPage.pdf"));
    }
  }
}

TEST_P(CprsDocumentTest, FrontPageAlone) {
  ServeDesign();
  ShowCasePage("detail_design.html");
  auto c = NewCase(kCprsDesign, wtDownDocFrontPage);
  c->SetCaseTypeID("4");
  c->SetCountryCode("CN");
  auto adapter = adaptertest::CreateAdapter(adaptertest::kCprsClass);
  EXPECT_TRUE(adapter->DownDocFrontPage(wtDownDocFrontPage));
  // The total is the length of the whole list, although just one page is fetched.
  EXPECT_EQ(Progress(), std::vector<std::string>{"[WN_DownDocFrontPage]:1/12"});
  EXPECT_EQ(c->DocFStatusID(), "1");
  EXPECT_TRUE(Has(Pdf("DocFrontPage.pdf", "pages"), "Pages:           1"));
  EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/Pages/000002.jpg"));
  // The full document was not requested, so its status stays untouched.
  EXPECT_EQ(c->DocStatusID(), "");

  // An invention: page 1 of each document, merged; one missing drops them all.
  for (const bool whole : {true, false}) {
    SCOPED_TRACE(whole ? "both first pages" : "one missing");
    ServeInvention();
    if (!whole) site.On({.path = kPdfB}, adaptertest::NotFound());
    ShowCasePage("detail.html");
    c = NewCase(kCprsInvention, wtDownDocFrontPage);
    c->SetCaseTypeID("3");
    c->SetCountryCode("CN");
    adapter = adaptertest::CreateAdapter(adaptertest::kCprsClass);
    // True in both rounds: a missing page shows in the status and the error text, not in the
    // return value.
    EXPECT_TRUE(adapter->DownDocFrontPage(wtDownDocFrontPage));
    EXPECT_EQ(c->DocFStatusID(), whole ? "1" : "3");
    EXPECT_EQ(Has(c->ErrInfo(), "[Err_Download]"), !whole) << c->ErrInfo();
    EXPECT_EQ(std::filesystem::exists(DownloadFolder() + "/DocFrontPage.pdf"), whole);
    if (whole) {
      EXPECT_TRUE(Has(Pdf("DocFrontPage.pdf", "pages"), "Pages:           2"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sqlite, CprsDocumentTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
