// The Indian office adapter over its fixture pages, each case driven by the
// engine's per-case driver against a loopback stand-in of the office's
// search server: the case page found in either layout and read, the
// application status through the search form posted back, the complete
// full text as the case's page file and PDF, and their failures.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>

#include "tests/adapters/site_rows.h"
#include "tests/support/command_output.h"

namespace {

using namespace brivo;

constexpr const char* kGrantedPath = "/patentsearch/GrantedSearch/ReportProjectPopUp.aspx";
constexpr const char* kPublishedPath = "/patentsearch/PublishedSearch/publishApplicationNumber.aspx";
constexpr const char* kSearchPath = "/patentsearch/Search/index.aspx";
constexpr const char* kFullTextPath = "/patentsearch/GrantedSearch/completeSpecification.aspx";
// What the search form posts for 1234/DEL/2005, the form-state values of
// search_index.html encoded and the fixed field names as they stand.
constexpr const char* kStatusForm =
    "__EVENTVALIDATION=%2FwEWBAK%2Bab%2Fc9%3D&__VIEWSTATE=%2FwEPDwUKLTk2%2BODc1MjE%3D"
    "&ctl00$ContentPlaceHolder1$TCVariousSearch$TPApplicationStatus$applicationNumber=1234%2FDEL%2F2005"
    "&ctl00$ContentPlaceHolder1$TCVariousSearch$TPApplicationStatus$getDetail=Submit";

struct CaseRow {
  const char* name;
  int32_t work;
  // "GET path" or "POST path" -> fixture of in_po/ served there; others get 404.
  std::map<std::string, std::string> served;
  std::map<std::string, std::string> before;  // columns of the stored case
  std::map<std::string, std::string> columns;  // afterwards
  std::string errInfo;  // a part of ErrInfo; "" for an empty one
  const char* status;   // DownloadStatusID
  std::string appNO = "1234/DEL/2005";
};

const std::map<std::string, std::string> kGranted = {{std::string("GET ") + kGrantedPath, "granted.html"}};
const std::map<std::string, std::string> kPublished = {{std::string("GET ") + kGrantedPath, "error_page.html"},
                                                       {std::string("GET ") + kPublishedPath, "published.html"}};

std::map<std::string, std::string> With(std::map<std::string, std::string> pages,
                                        const std::map<std::string, std::string>& more) {
  for (const auto& [route, file] : more) pages.insert_or_assign(route, file);
  return pages;
}

class InpoCaseTest : public adaptertest::SiteWorld {
 protected:
  // Runs one case of site 110 with the row's work through the per-case driver.
  void Run(const CaseRow& row, testsupport::FixtureServer& office) {
    for (const auto& [route, file] : row.served) {
      const auto blank = route.find(' ');
      office.On({.method = route.substr(0, blank), .path = route.substr(blank + 1)},
                testsupport::Reply::Ok(adaptertest::SiteFixture("in_po", file)));
    }
    PointSettingsAt({"INPOServer"}, office.Url(""));
    std::map<std::string, std::string> columns = row.before;
    columns.emplace("AppNO", row.appNO);
    id = StoreNewCase(110, columns);
    RunStoredCase("clsIN_POServer", 110, id, row.work);
  }
  std::string Column(const std::string& column) { return StoredColumn(id, column); }
  void Check(const CaseRow& row) {
    SCOPED_TRACE(row.name);
    testsupport::FixtureServer office("in_po");
    Run(row, office);
    for (const auto& [column, value] : row.columns) EXPECT_EQ(Column(column), value) << column;
    const std::string errInfo = Column("ErrInfo");
    if (row.errInfo.empty()) {
      EXPECT_EQ(errInfo, "");
    } else {
      EXPECT_EQ(adaptertest::CountOf(errInfo, row.errInfo), 1u) << errInfo;
    }
    EXPECT_EQ(Column("DownloadStatusID"), row.status);
  }
  std::string DownloadFolder() const { return base / ("Cases/" + id + "/Download"); }

  std::string id;
};

TEST_P(InpoCaseTest, CasePageAndBibliographicData) {
  const std::string priorities = "60/123,456\t01/07/2004\tU.S.A.\t\r\n0415432.1\t09/07/2004\tU.K.\t\r\n";
  const CaseRow rows[] = {
      {"granted layout",
       wtDownBasicInf | wtSaveHtmlPage,
       kGranted,
       {{"IntAppNO", "PCT/X"}},
       {{"PubDate", "2008-03-21"},
        {"RegNO", "217654"},
        {"RegDate", "2008-03-14"},
        {"Name", "A PROCESS FOR THE PREPARATION OF A STABLE ENZYME"},
        {"AppDate", "2005-06-30"},
        {"IntClass", "C12N 9/00"},
        {"IntAppNO", ""},
        {"IntAppDate", ""},
        {"Priority", priorities},
        {"Applicant", "BIOCON LIMITED;COUNCIL OF SCIENTIFIC AND INDUSTRIAL RESEARCH"},
        {"ApplicantAddress", "20TH KM HOSUR ROAD, ELECTRONIC CITY, BANGALORE 560 100"},
        {"Inventor", "RAMESH KUMAR;;ANITA SHARMA"},
        {"Abstract", "The later abstract table wins."},
        {"CountryCode", "IN"},
        {"HtmlStatusID", "1"}},
       "",
       "8"},
      {"published layout",
       wtDownBasicInf,
       kPublished,
       {},
       {{"AppDate", "2005-06-30"},
        {"PubDate", "2008-03-21"},
        {"Name", "A PROCESS FOR THE PREPARATION OF A STABLE ENZYME"},
        {"IntClass", "C12N9/00"},
        {"Priority", "\t01/07/2004\tU.S.A."},
        {"IntAppNO", "PCT/US2005/012345"},
        {"IntAppDate", "2005-06-30"},
        {"IntPubNO", "WO 2006/012345"},
        {"ParentApp", "1111/DEL/2003"},
        {"Applicant", "BIOCON LIMITED;COUNCIL OF SCIENTIFIC AND INDUSTRIAL RESEARCH"},
        {"ApplicantAddress", "Address of Applicant :20TH KM HOSUR ROAD, BANGALORE Karnataka India"},
        {"Inventor", "RAMESH KUMAR;ANITA SHARMA"},
        {"Abstract", "A process for preparing a stable enzyme formulation comprising a polyol and a buffer."},
        {"RegNO", ""},
        {"CountryCode", "IN"}},
       "",
       "8"},
      {"published layout, second form of its cells",
       wtDownBasicInf,
       With(kPublished, {{std::string("GET ") + kPublishedPath, "published_variants.html"}}),
       {{"IntClass", "C12N 1/00"}, {"Inventor", "EARLIER"}},
       {{"PubDate", "2008-03-21"},      // the date alone, text after it on the line
        {"IntClass", "C12N 1/00"},      // "NA" keeps the earlier value
        {"IntAppNO", "PCT/US2005/012345"},  // no line break: the whole cell
        {"IntAppDate", ""},
        {"ParentApp", ""},
        {"Applicant", "BIOCON LIMITED"},  // entry 2 missing: the list stops at the gap
        {"Inventor", "EARLIER"},          // no entry 1: left as it was
        {"Abstract", ""},                 // "N/A" without a label line
        {"CountryCode", "IN"}},
       "",
       "8"},
      {"published page without its tables",
       wtDownBasicInf | wtSaveHtmlPage,
       {{std::string("GET ") + kGrantedPath, "error_page.html"},
        {std::string("GET ") + kPublishedPath, "error_page.html"}},
       {},
       {{"CountryCode", ""}, {"HtmlStatusID", "3"}},
       "[WN_DownBasicInf]:",
       "3"},
      {"no case page", wtDownBasicInf, {}, {}, {{"CountryCode", ""}}, "[Err_DownBasicPage]Status:404;statusText:", "3"},
      {"published page not there",
       wtDownBasicInf,
       {{std::string("GET ") + kGrantedPath, "error_page.html"}},
       {},
       {{"CountryCode", ""}},
       "[Err_DownBasicPage]Status:404;statusText:",
       "3"},
  };
  for (const CaseRow& row : rows) Check(row);
}

TEST_P(InpoCaseTest, EmptyApplicationNumberSendsNothing) {
  testsupport::FixtureServer office("in_po");
  CaseRow row{"no number", wtDownBasicInf, kGranted, {}, {}, "", "3"};
  row.appNO = "";
  Run(row, office);
  EXPECT_EQ(office.RequestCount(), 0u);
}

TEST_P(InpoCaseTest, ApplicationStatus) {
  const auto status = [](const char* reply) {
    return With(kGranted, {{std::string("GET ") + kSearchPath, "search_index.html"},
                           {std::string("POST ") + kSearchPath, reply}});
  };
  const std::string longList(1200, 'x');
  const CaseRow rows[] = {
      {"status and date",
       wtDownLawStatus,
       status("status_report.html"),
       {},
       {{"LawStatus", "Application Granted"},
        {"LawStatusBeginDate", "2010-03-12"},
        {"LawStatusList", "Application Granted\t12/03/2010\r\n"}},
       "",
       "8"},
      {"heading with blanks is no heading",
       wtDownLawStatus,
       status("status_heading_blanks.html"),
       {{"LawStatus", "Published"}},
       {{"LawStatus", "Published"}, {"LawStatusBeginDate", ""}},
       "",
       "8"},
      {"date row only: the list is cut",
       wtDownLawStatus,
       status("status_date_only.html"),
       {{"LawStatus", "Published"}, {"LawStatusList", longList}},
       {{"LawStatus", "Published"}, {"LawStatusList", longList.substr(0, 1000)}},
       "",
       "8"},
      {"search page not there",
       wtDownLawStatus,
       kGranted,
       {},
       {{"LawStatus", ""}},
       "[WN_DownLawStatus]:[Err_GetPageDataSend]Status:404;statusText:",
       "3"},
      {"form post refused",
       wtDownLawStatus,
       With(kGranted, {{std::string("GET ") + kSearchPath, "search_index.html"}}),
       {},
       {{"LawStatus", ""}},
       "[WN_DownLawStatus]:[Err_GetPageDataSend]Status:404;statusText:",
       "3"},
      {"search page without its form state",
       wtDownLawStatus,
       With(kGranted, {{std::string("GET ") + kSearchPath, "error_page.html"}}),
       {},
       {{"LawStatus", ""}},
       "[WN_DownLawStatus]:",
       "3"},
  };
  for (const CaseRow& row : rows) Check(row);
}

TEST_P(InpoCaseTest, StatusFormCarriesTheHiddenFields) {
  testsupport::FixtureServer office("in_po");
  Run({"status",
       wtDownLawStatus,
       With(kGranted, {{std::string("GET ") + kSearchPath, "search_index.html"},
                       {std::string("POST ") + kSearchPath, "status_report.html"}}),
       {},
       {},
       "",
       "8"},
      office);
  const auto requests = office.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].query, "Appl_No=1234%2FDEL%2F2005&Pbl_No=&Pat_No=");
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[2].method, "POST");
  EXPECT_EQ(requests[2].path, kSearchPath);
  EXPECT_EQ(requests[2].body, kStatusForm);
  EXPECT_EQ(requests[2].Header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_P(InpoCaseTest, FullText) {
  const auto fullText = [](const char* reply) {
    return With(kGranted, {{std::string("GET ") + kFullTextPath, reply}});
  };
  const CaseRow rows[] = {
      {"full text laid out", wtDownDoc, fullText("full_text.html"), {}, {{"DocStatusID", "1"}}, "",
       "8"},
      {"no full text", wtDownDoc, fullText("full_text_none.html"), {}, {{"DocStatusID", "2"}}, "", "8"},
      {"page not there", wtDownDoc, kGranted, {}, {{"DocStatusID", "3"}}, "[WN_DownDoc]:[Err_Download]", "3"},
      {"page without the label", wtDownDoc, fullText("error_page.html"), {}, {{"DocStatusID", "3"}},
       "[WN_DownDoc]:[Err_Download]", "3"},
  };
  for (const CaseRow& row : rows) {
    Check(row);
    const bool made = std::string(row.name) == "full text laid out";
    EXPECT_EQ(std::filesystem::is_regular_file(DownloadFolder() + "/Pages/000001.htm"), made) << row.name;
    EXPECT_EQ(std::filesystem::is_regular_file(DownloadFolder() + "/Doc.pdf"), made) << row.name;
  }
  // The page file is the reply byte for byte; the PDF holds the text over
  // A4 pages, one bookmark per page.
  Check(rows[0]);
  std::ifstream in(DownloadFolder() + "/Pages/000001.htm", std::ios::binary);
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, adaptertest::SiteFixture("in_po", "full_text.html"));
  const std::string pdf = DownloadFolder() + "/Doc.pdf";
  EXPECT_FALSE(testsupport::CommandOutput("qpdf --check '" + pdf + "' 2>&1").empty());
  const std::string info = testsupport::CommandOutput("pdfinfo '" + pdf + "'");
  std::smatch pages;
  ASSERT_TRUE(std::regex_search(info, pages, std::regex(R"(Pages:\s+(\d+))"))) << info;
  EXPECT_GE(std::stoi(pages[1]), 2);
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
  const std::string outlines = testsupport::CommandOutput("qpdf --json=2 --json-key=outlines '" + pdf + "'");
  EXPECT_NE(outlines.find("\"title\": \"Specification_1\""), std::string::npos) << outlines;
  EXPECT_NE(outlines.find("\"title\": \"Specification_2\""), std::string::npos) << outlines;
}

TEST_P(InpoCaseTest, StopAtTheFullTextProgress) {
  controller->answerTo = "[WN_DownDoc]:1/1";
  testsupport::FixtureServer office("in_po");
  Run({"stopped", wtDownDoc, With(kGranted, {{std::string("GET ") + kFullTextPath, "full_text.html"}}), {},
       {}, "", "8"},
      office);
  EXPECT_EQ(Column("DownloadStatusID"), "8");
  EXPECT_EQ(office.RequestCount(), 1u);  // the case page only
  EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/Doc.pdf"));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, InpoCaseTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
