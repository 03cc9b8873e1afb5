// The Hong Kong register adapter over its fixture pages (Big5 as the
// register serves them), each case run through the engine's per-case
// driver: the register page's "main" frame, the record table's bilingual
// labels, the status row, the published documents found by a register search,
// and the list walks inside the host page's third frame.

#include <gtest/gtest.h>

#include <string>

#include "dal/state/library_state.h"
#include "platform/http/charset.h"
#include "tests/adapters/case_world.h"
#include "tests/adapters/site_rows.h"

namespace {

using namespace brivo;
using testsupport::CommandOutput;
using testsupport::Reply;

constexpr const char* kClass = "clsHK_POServer";
const std::string kRegister = "/patent/register.jsp";
const std::string kRecord = "/patent/fssr01500.jsp";
const std::string kSearch = "/patent/search/fssr01100_main.jsp";
const std::string kResults = "/patent/search/fssr01110.jsp";
const std::string kDownload = "/patent/search/fssr01300_top.jsp";

Reply Big5(const std::string& file) {
  return Reply::Ok(adaptertest::SiteFixture("hk_po", file), "text/html; charset=big5");
}

class HkPoTest : public adaptertest::CaseWorld {
 protected:
  void Store() {
    StoreCase(210, "HK1234567", site.Url(kRegister + "?NO=1234567"));
    Exec("UPDATE CaseInfo SET PubNO = '1234567' WHERE ID = '" + adaptertest::kCaseID + "'");
    Exec("UPDATE SystemConfig SET Value = '" + site.Url("") + "' WHERE NameE = 'HKPORegister'");
    korm::dal::ThreadState().g_SystemConfigCache.reset();
  }
  void ServeCase(const std::string& record = "record.html") {
    site.On({.path = kRegister}, Big5("register_frames.html"));
    site.On({.path = kRecord}, Big5(record));
  }
  void ServeDocuments(const std::string& results = "results_documents.html") {
    site.On({.method = "POST", .path = kSearch}, Big5("search_answer.html"));
    site.On({.path = kResults, .query = "LANG=zh_TW&QUERY=7"}, Big5(results));
    for (const char* f : {"A1", "B1", "B2"}) {
      site.On({.path = kDownload, .query = std::string("LANG=zh_TW&FILE=") + f},
              Big5(std::string("download_") + char(std::tolower(f[0])) + f[1] + ".html"));
    }
    site.On({.path = "/patent/pdf/1234567A1.pdf"}, Reply::Ok(PdfBytes(2), "application/pdf"));
    site.On({.path = "/patent/pdf/1234567B1.pdf"}, Reply::Ok(PdfBytes(1), "application/pdf"));
    site.On({.path = "/patent/pdf/1234567B2.pdf"}, Reply::Ok(PdfBytes(1), "application/pdf"));
  }
  void Run(int32_t work) {
    RunCase(*adaptertest::CreateAdapter(kClass), work);
  }
};

TEST_P(HkPoTest, WholeRecord) {
  Store();
  ServeCase();
  ServeDocuments();
  Run(wtDownBasicInf | wtSaveHtmlPage | wtDownLawStatus | wtDownFamily | wtDownCited | wtDownDoc |
      wtDownDocFrontPage | wtDownAbstractPic);
  ExpectColumns({
      {"DownloadStatusID", "8"},
      {"ErrInfo", ""},
      {"AppNO", "12345678.9"},
      {"RegNO", "HK1234567"},
      {"PubNO", "1234567"},
      {"CaseTypeID", "2"},
      {"AppDate", "2012-03-15"},
      {"Name", "鉸鏈組件 HINGE ASSEMBLY"},
      {"Applicant", "WIDGET COMPANY LIMITED"},
      {"IntClass", "E05D"},
      {"Priority", "US 61/123,456 16.03.2011"},
      {"PubDate", "2012-06-01"},
      {"IntPubNO", "WO2012/123456"},
      {"IntPubDate", "2012-09-20"},
      {"IntAppNO", "PCT/US2012/012345"},
      {"IntAppDate", "2012-03-15"},
      {"Inventor", "SMITH, John"},
      {"Agent", "AGENT & CO"},
      {"Agency", "1 Queen's Road, Hong Kong"},
      {"RegDate", "2013-07-12"},  // the grant date stands below the registration date
      {"CountryCode", "HK"},
      {"LawStatusList", "專利已批予 Patent granted"},
      {"LawStatus", ""},
      {"HtmlStatusID", "1"},
      {"APicStatusID", ""},
      {"DocStatusID", "1"},
      {"DocFStatusID", "1"},
  });
  // The search posted the publication number twice.
  for (const auto& r : site.Requests()) {
    if (r.method == "POST") {
      EXPECT_EQ(adaptertest::CountOf(r.body, "AP_HKRR_PUB_NO=1234567"), 2u) << r.body;
    }
  }
  const std::string doc = CaseFile("Doc.pdf");
  ASSERT_FALSE(doc.empty());
  EXPECT_NE(CommandOutput("pdfinfo '" + doc + "'").find("Pages:           4"), std::string::npos);
  const std::string outline = CommandOutput("qpdf --json --json-key=outlines '" + doc + "'");
  for (const char* title : {"公開說明書 A1_1.pdf", "說明書 B1_1.pdf", "更正 B2_1.pdf"})
    EXPECT_NE(outline.find(title), std::string::npos) << outline;
  EXPECT_NE(CommandOutput("pdfinfo '" + CaseFile("DocFrontPage.pdf") + "'").find("Pages:           3"),
            std::string::npos);
  for (const char* file : {"000001.pdf", "100001.pdf", "200001.pdf"}) EXPECT_FALSE(CaseFile(file).empty()) << file;
}

TEST_P(HkPoTest, RecordsAndTheirFailures) {
  const struct {
    const char* name;
    const char* frames;
    const char* record;
    int32_t work;
    std::initializer_list<adaptertest::ColumnValue> columns;
    const char* errInfo;
  } rows[] = {
      {"short-term patent with registration numbers only", "register_frames.html", "record_short_term.html",
       wtDownBasicInf | wtDownLawStatus,
       {{"AppNO", "23456789.0"}, {"RegNO", "HK7654321"}, {"PubNO", "7654321"}, {"CaseTypeID", "3"},
        {"LawStatusList", ""}, {"DownloadStatusID", "8"}},
       ""},
      {"a page without the record table", "register_frames.html", "record_one_table.html",
       wtDownBasicInf | wtSaveHtmlPage | wtDownLawStatus,
       {{"CountryCode", ""}, {"HtmlStatusID", "3"}, {"DownloadStatusID", "3"}},
       "[WN_DownBasicInf]:[Err_ParsingFormat]"},
      {"no main frame", "register_no_frame.html", "record.html", wtDownBasicInf,
       {{"AppNO", ""}, {"DownloadStatusID", "3"}}, "[Err_DownBasicPage]Status:200"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Store();
    Exec("UPDATE CaseInfo SET PubNO = NULL WHERE ID = '" + adaptertest::kCaseID + "'");
    site.On({.path = kRegister}, Big5(row.frames));
    site.On({.path = kRecord}, Big5(row.record));
    Run(row.work);
    ExpectColumns(row.columns);
    ExpectErrInfo(row.errInfo);
    Exec("DELETE FROM CaseInfo");
  }
}

TEST_P(HkPoTest, NoDocumentLinks) {
  Store();
  ServeCase();
  ServeDocuments("results_no_documents.html");
  Run(wtDownDoc | wtDownDocFrontPage);
  ExpectColumns({{"DocStatusID", "2"}, {"DocFStatusID", "2"}, {"DownloadStatusID", "8"}, {"ErrInfo", ""}});
}

// The second download page has no FILE_ID: nothing is merged, and the first
// published document's file stays for the next run.
TEST_P(HkPoTest, SecondDocumentWithoutFileID) {
  Store();
  ServeCase();
  ServeDocuments();
  site.On({.path = kDownload, .query = "LANG=zh_TW&FILE=B1"}, Big5("download_none.html"));
  Run(wtDownDoc);
  EXPECT_EQ(Column("DocStatusID"), "3");
  EXPECT_EQ(Progress("WN_DownDoc"), (std::vector<std::string>{"1/1"}));
  EXPECT_TRUE(CaseFile("Doc.pdf").empty());
  EXPECT_FALSE(CaseFile("000001.pdf").empty());
}

class HkPoWalkTest : public adaptertest::SiteWorld {
 protected:
  // The host page with the register's page inside the third frame's "main".
  void ShowList(const std::string& list) {
    ShowPage(adaptertest::SiteFixture("hk_po", "host.html"), "/index.html");
    html::Document host = browser->Document();
    html::Document container;
    container.Write(adaptertest::SiteFixture("hk_po", "container.html"), site.Url("/patent/search/container.jsp"));
    html::Document page;
    page.Write(http::DecodeToUtf8(adaptertest::SiteFixture("hk_po", list), "big5"), site.Url(kResults));
    // The host's browser loads its frames itself; here a click in one is recorded.
    page.SetClickHandler([this](const html::Node& n) { clicks.push_back(n.OuterHTML()); });
    container.AttachFrameDocument(*container.GetElementById("main"), page);
    host.AttachFrameDocument(host.Frames().Item(2)->FrameElement(), container);
  }
  std::vector<std::string> clicks;
};

TEST_P(HkPoWalkTest, ResultListsOfBothLayouts) {
  ThreadAdapterState().g_Site->SetPageInterval("2000");
  ShowList("list_numbered.html");
  const uint32_t before = clock.TickCount();
  WalkWith(kClass, wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  ASSERT_EQ(clicks.size(), 1u) << EngineLog();
  EXPECT_NE(clicks[0].find("page=2"), std::string::npos) << clicks[0];
  EXPECT_GE(clock.TickCount() - before, 2000u);
  ShowList("list_labelled.html");
  WalkWith(kClass, wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_EQ(clicks.size(), 1u);  // no ">" on the last page

  EXPECT_EQ(Count("SiteID = '7'"), "4");
  EXPECT_EQ(Count("IPNO = 'HK9'"), "0");  // "No." is no row number
  EXPECT_EQ(Stored("HK1234567", "PubNO, CountryCode, CaseTypeID, URL"),
            "1234567|HK|99|" + site.Url("/patent/search/fssr01500.jsp?NO=1234567"));
  EXPECT_EQ(Stored("HK1234572", "PubNO"), "1234572");
  ASSERT_EQ(controller->reports.size(), 2u);
  EXPECT_EQ(controller->reports[1].ret, wtGetIPList);
}

TEST_P(HkPoWalkTest, SingleRecordAndOtherPages) {
  ShowList("record.html");
  WalkWith(kClass, wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_EQ(Stored("HK1234567", "PubNO, CountryCode, URL"),
            "1234567|HK|" + site.Url("/patent/search/container.jsp"));
  EXPECT_TRUE(clicks.empty());

  controller->reports.clear();
  Exec("DELETE FROM CaseInfo");
  for (const char* page : {"list_other.html", "record_one_table.html"}) {
    ShowList(page);
    WalkWith(kClass, wtGetIPList | wtDownBasicInf);
  }
  EXPECT_EQ(Count("SiteID = '7'"), "0");
  EXPECT_TRUE(controller->reports.empty());
}

// A record with a patent number and no publication number: the patent
// number is the key.
TEST_P(HkPoWalkTest, RecordKeyedByPatentNumber) {
  ShowList("record_short_term.html");
  WalkWith(kClass, wtGetIPList | wtDownBasicInf);
  EXPECT_EQ(Stored("HK7654321", "PubNO, CaseTypeID"), "7654321|99");
}

TEST_P(HkPoWalkTest, PageNoLongerReadable) {
  ShowList("list_numbered.html");
  browser->AllowReads(5);
  WalkWith(kClass, wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_EQ(ThreadAdapterState().g_ret, wtFailedGetList);
  EXPECT_TRUE(clicks.empty());
}

// A published document that is not served: its error text, nothing merged.
TEST_P(HkPoTest, DocumentNotServed) {
  Store();
  ServeCase();
  ServeDocuments();
  site.On({.path = "/patent/pdf/1234567B2.pdf"}, Reply::WithStatus(404, "Not Found"));
  Run(wtDownDoc);
  ExpectColumns({{"DocStatusID", "3"}});
  EXPECT_NE(Column("ErrInfo").find("[Err_GetPageDataSend]Status:404"), std::string::npos) << Column("ErrInfo");
  EXPECT_TRUE(CaseFile("Doc.pdf").empty());
}

INSTANTIATE_TEST_SUITE_P(Sqlite, HkPoTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);
INSTANTIATE_TEST_SUITE_P(Sqlite, HkPoWalkTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
