// SooPAT's case pages over its fixture pages, each case run through the
// per-case driver against a loopback stand-in of the site: the detail
// page's blocks, the legal-status page, the design views as document,
// front page and abstract picture, and their failures.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/adapters/cn_database_world.h"
#include "tests/adapters/pdf_readback.h"

namespace {

using namespace brivo;
using adaptertest::Served;
namespace fs = std::filesystem;

// Serves one route, the path that Run gives the case as its URL. Another fixture changes what the
// site answers and not where it is asked, so a row can swap the page and leave the rest alone.
std::vector<Served> DetailPage(const std::string& fixture = "soopat/detail.html") {
  return {{"GET", "/Patent/201010123456", fixture}};
}

// Takes the first list by value, so the caller's list stays as it was and a temporary such as
// DetailPage() can be passed straight in.
std::vector<Served> With(std::vector<Served> pages, const std::vector<Served>& more) {
  pages.insert(pages.end(), more.begin(), more.end());
  return pages;
}

// The numbers start at 1, so the default 0 leaves out nothing. Views(2) serves 1.jpg and 3.jpg,
// and a request for 2.jpg then finds no route.
std::vector<Served> Views(int32_t missing = 0) {
  std::vector<Served> views;
  for (int32_t n = 1; n <= 3; ++n)
    if (n != missing) views.push_back({"GET", "/Design/201030123456/" + std::to_string(n) + ".jpg", "soopat/view.jpg"});
  return views;
}

class SoopatCaseTest : public adaptertest::CnDatabaseCaseTest {
 protected:
  // The site's row gets the loopback root as its URL, while the case carries only the relative
  // path "Patent/201010123456"; DetailPage serves the two joined. The update has to come before
  // RunCase, because the run's requests build on that URL.
  void Run(int32_t work, const std::vector<Served>& pages, const std::map<std::string, std::string>& before = {}) {
    Exec("UPDATE Site SET URL = '" + site.Url("/") + "' WHERE ID = 251");
    RunCase(251, "clsSooPATServer", "Patent/201010123456", work, pages, before);
  }
  using Row = CaseRow;
  void Check(const Row& row) {
    SCOPED_TRACE(row.name);
    Run(row.work, row.pages, row.before);
    ExpectEnd(row);
  }
  // Counts requests by path, answered or not. The tests expect 3 after one run and 1 after a later
  // one, so the numbers hold only while the recorded requests start afresh with each Run.
  std::size_t ViewRequests() const {
    std::size_t n = 0;
    for (const auto& r : site.Requests()) n += r.path.starts_with("/Design/") ? 1 : 0;
    return n;
  }
};

// A row gives the work bits, the pages, the columns before the run, the columns after it, the
// error text and the end state. The end state is "8" where no error text is expected and "3" where
// there is one. Values such as "earlier" and "kept" are put in first to tell a column that is
// cleared from one that is left alone.
TEST_P(SoopatCaseTest, BibliographicData) {
  const Row rows[] = {
      {"detail page",
       wtDownBasicInf | wtSaveHtmlPage,
       DetailPage(),
       {{"RegDate", "earlier"}},
       {{"Name", "一种测试装置"},  // the heading's own text only
        {"AppNO", "201010123456.7"},
        {"AppDate", "2010-03-05"},
        {"Abstract", "本发明公开了一种测试装置。"},
        {"Applicant", "测试大学;测试公司"},
        {"ApplicantAddress", "100084 北京市海淀区"},
        {"Inventor", "张三"},
        {"NatClass", "G06F17/30"},
        {"IntClass", "G06F17/30;G06F9/44"},
        {"Claims", "1. 一种测试装置，包括壳体。"},
        {"PubNO", "CN101800001A"},
        {"PubDate", "2010-08-25"},
        {"Agency", "北京测试专利代理事务所"},
        {"Agent", "王五"},
        {"RegDate", ""},
        {"Priority", "200910000001.1 2009.01.02"},
        {"IntAppNO", "PCT/CN2010/000001"},
        {"IntAppDate", "2010-01-03"},
        {"IntPubNO", "WO2010/012345"},
        {"IntPubLan", "中"},
        {"IntPubDate", "2010-07-08"},
        {"EnterCountryDate", "2010-09-10"},
        {"CaseTypeID", std::to_string(clsBllMain::GetCNIPType("201010123456.7"))},
        {"CountryCode", "CN"},
        {"HtmlStatusID", "1"}},
       "",
       "8"},
      {"second form of the values",
       wtDownBasicInf,
       DetailPage("soopat/detail_variants.html"),
       {{"Applicant", "earlier"}, {"IntAppDate", "kept"}},
       {{"AppNO", "us6000000"},
        {"Applicant", ""},  // a cell without links clears it
        {"IntAppNO", "PCT/US99/00001"},
        {"IntAppDate", "kept"},
        {"IntPubNO", "WO00/012345"},
        {"CaseTypeID", "99"},
        {"CountryCode", "us"}},
       "",
       "8"},
      {"page without the head block",
       wtDownBasicInf | wtSaveHtmlPage,
       DetailPage("soopat/no_head.html"),
       {},
       {{"CountryCode", ""}, {"HtmlStatusID", "3"}},
       "[WN_DownBasicInf]:[Err_ParsingFormat]",
       "3"},
      {"no detail page", wtDownBasicInf, {}, {}, {{"CountryCode", ""}}, "[Err_DownBasicPage]Status:404", "3"},
  };
  for (const Row& row : rows) Check(row);
}

// Separates an empty answer from none. A legal table without events clears the earlier status,
// while a missing link, a page without the table or a 404 leaves it standing; only the 404 is an
// error. With events, the first one listed gives the status and its date: 2012.05.30 becomes
// 2012-05-30 in the date column but keeps its dots in the list.
TEST_P(SoopatCaseTest, LegalStatus) {
  const std::string legal = "/Home/LegalStatus/201010123456";
  // In the expected list tabs part the cells and \r\n parts the lines, with none after the last.
  // The last event has no information text, so the whole value ends in a tab.
  const Row rows[] = {
      {"three events",
       wtDownLawStatus,
       With(DetailPage(), {{"GET", legal, "soopat/legal.html"}}),
       {},
       {{"LawStatus", "授权"},
        {"LawStatusBeginDate", "2012-05-30"},
        {"LawStatusList",
         "法律状态公告日\t法律状态类型\t法律状态信息\r\n2012.05.30\t授权\t授权 公告号 CN101800001B\r\n"
         "2010.10.13\t实质审查的生效\t实质审查的生效\r\n2010.08.25\t公开\t"}},
       "",
       "8"},
      {"table without events",
       wtDownLawStatus,
       With(DetailPage(), {{"GET", legal, "soopat/legal_empty.html"}}),
       {{"LawStatus", "earlier"}, {"LawStatusList", "earlier"}},
       {{"LawStatus", ""}, {"LawStatusBeginDate", ""}, {"LawStatusList", ""}},
       "",
       "8"},
      {"no legal-status page named",
       wtDownLawStatus,
       DetailPage("soopat/detail_variants.html"),
       {{"LawStatus", "earlier"}},
       {{"LawStatus", "earlier"}},
       "",
       "8"},
      {"legal page without the table",
       wtDownLawStatus,
       With(DetailPage(), {{"GET", legal, "soopat/no_head.html"}}),
       {{"LawStatus", "earlier"}},
       {{"LawStatus", "earlier"}},
       "",
       "8"},
      {"legal page not there",
       wtDownLawStatus,
       DetailPage(),
       {{"LawStatus", "earlier"}},
       {{"LawStatus", "earlier"}},
       "[WN_DownLawStatus]:[Err_GetHtmlPageSend]Status:404;statusText:",
       "3"},
  };
  for (const Row& row : rows) Check(row);
}

// Five runs with different work bits and missing views. The request counts matter as much as the
// states: they show that front page and picture share the first view and do not fetch it again.
TEST_P(SoopatCaseTest, DesignViews) {
  // The page stays the same whichever view is missing, so it still names all three and the adapter
  // meets the gap only when it asks for the file.
  const auto design = [](int32_t missing = 0) {
    return With(DetailPage("soopat/design.html"), Views(missing));
  };
  // Type "4" is needed for the views to be taken as documents. The same page under type "1" ends
  // with state 2 in OtherCaseTypesHaveNoDocuments.
  const std::map<std::string, std::string> isDesign = {{"CaseTypeID", "4"}};
  // Three views: three page files, one document of three pages, then the
  // front page from the first view without another request.
  Run(wtDownDoc | wtDownDocFrontPage | wtDownAbstractPic, design(), isDesign);
  // The states are joined in the order document, front page, picture, so one comparison shows all
  // three; "31" further down means the document failed and the front page was made.
  EXPECT_EQ(Column("DocStatusID") + Column("DocFStatusID") + Column("APicStatusID"), "111");
  EXPECT_EQ(Column("ErrInfo"), "");
  EXPECT_EQ(ViewRequests(), 3u);
  EXPECT_EQ(Progress("[WN_DownDoc]"), (std::vector<std::string>{"1/3", "2/3", "3/3"}));
  for (const char* file : {"Pages/000001.jpg", "Pages/000002.jpg", "Pages/000003.jpg", "AbstractPic.jpg",
                           "Thumbnail.jpg", "DocFrontPage.pdf"})
    EXPECT_TRUE(fs::is_regular_file(CaseFolder() + "/" + file)) << file;
  EXPECT_EQ(adaptertest::PdfPageCount(CaseFolder() + "/Doc.pdf"), 3);
  EXPECT_EQ(adaptertest::PdfBookmarkTitles(CaseFolder() + "/Doc.pdf"),
            (std::vector<std::string>{"000001.jpg", "000002.jpg", "000003.jpg"}));
  EXPECT_EQ(adaptertest::PdfPageCount(CaseFolder() + "/DocFrontPage.pdf"), 1);

  // The second view fails: the merge needs every view, so the third is not
  // asked for and there is no document; the front page still comes from
  // the first view.
  controller->reports.clear();
  Run(wtDownDoc | wtDownDocFrontPage, design(2), isDesign);
  EXPECT_EQ(Column("DocStatusID") + Column("DocFStatusID"), "31");
  // Only this run's reports are in the list because it was cleared before. The failing view is
  // still reported as 2/3, and the missing 3/3 shows that the loop stopped there.
  EXPECT_EQ(Progress("[WN_DownDoc]"), (std::vector<std::string>{"1/3", "2/3"}));
  EXPECT_FALSE(fs::exists(CaseFolder() + "/Pages/000003.jpg"));
  EXPECT_EQ(adaptertest::CountOf(Column("ErrInfo"), "[WN_DownDoc]:[Err_Download]"), 1u);
  EXPECT_FALSE(fs::exists(CaseFolder() + "/Doc.pdf"));

  // The front page alone: the first view only.
  Run(wtDownDocFrontPage, design(), isDesign);
  EXPECT_EQ(Column("DocFStatusID"), "1");
  EXPECT_EQ(ViewRequests(), 1u);

  // The abstract picture alone runs the front page for the first view.
  Run(wtDownAbstractPic, design(), isDesign);
  EXPECT_EQ(Column("APicStatusID"), "1");
  EXPECT_EQ(ViewRequests(), 1u);

  // A first view that cannot be fetched: front page and picture fail.
  Run(wtDownDocFrontPage | wtDownAbstractPic, design(1), isDesign);
  // Both depend on view 1, the one not served, so each ends in state 3 even though views 2 and 3
  // are there.
  EXPECT_EQ(Column("DocFStatusID") + Column("APicStatusID"), "33");
  EXPECT_EQ(adaptertest::CountOf(Column("ErrInfo"), "[WN_DownAbstractPic]:[Err_Download]"), 1u) << Column("ErrInfo");
}

// Documents need both the design type and views on the page. If either is absent the states are 2,
// which is no error, and the case still ends with "8". A case without a type is different: its
// picture is tried and fails with state 3.
TEST_P(SoopatCaseTest, OtherCaseTypesHaveNoDocuments) {
  const Row rows[] = {
      {"invention", wtDownDoc | wtDownDocFrontPage | wtDownAbstractPic, DetailPage("soopat/design.html"),
       {{"CaseTypeID", "1"}}, {{"DocStatusID", "2"}, {"DocFStatusID", "2"}, {"APicStatusID", "2"}}, "", "8"},
      {"design without views", wtDownDoc | wtDownDocFrontPage | wtDownAbstractPic, DetailPage(),
       {{"CaseTypeID", "4"}}, {{"DocStatusID", "2"}, {"DocFStatusID", "2"}, {"APicStatusID", "2"}}, "", "8"},
      {"no case type", wtDownAbstractPic, DetailPage(), {}, {{"APicStatusID", "3"}}, "[WN_DownAbstractPic]:[Err_Download]",
       "3"},
  };
  for (const Row& row : rows) Check(row);
  EXPECT_EQ(ViewRequests(), 0u);
}

// TEST_P bodies run only through this line. A further engine is added to Values, and every test
// above then runs once for each engine.
INSTANTIATE_TEST_SUITE_P(Sqlite, SoopatCaseTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
