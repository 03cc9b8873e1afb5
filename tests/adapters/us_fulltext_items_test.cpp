// The work items of the two US full-text adapters over their fixture
// pages: bibliographic data of a granted patent, a design patent and an
// application; the case page fetch; family and referenced-by walks over
// result pages and single-hit redirects; the document from the page-image
// viewer; the abstract picture cut from the front page.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dal/state/library_state.h"
#include "platform/regex/regexp.h"
#include "tests/adapters/pdf_readback.h"
#include "tests/adapters/site_rows.h"

namespace {

using namespace brivo;
namespace fs = std::filesystem;

// Class names for adaptertest::CreateAdapter; the first also opens the log line of the page-bound
// test.
constexpr const char* kPatft = "clsUS_PATFTServer";
constexpr const char* kAppft = "clsUS_APPFTServer";
// The address NewCase stores in each case, for rows of both adapters. CasePageFetch expects to
// find it unchanged wherever no padded number is built.
const std::string kCaseQuery = "/netacgi/nph-Parser?Sect1=PTO1&Sect2=HITOFF&d=PALL&p=1&r=1&f=G&l=50&s1=7654321.PN.";
const std::string kFamilyQuery =
    "Sect1=PTO2&Sect2=HITOFF&u=%2Fnetahtml%2FPTO%2Fsearch-adv.htm&r=0&p=1&f=S&l=50&Query=FMID%2F38123456&d=PALL";
// Where us_patft/single_hit.html leads. The referenced-by test serves the same fixture page, so
// its single hit is asked for with this family query too.
const std::string kSingleHit =
    "Sect1=PTO2&Sect2=HITOFF&p=1&u=%2Fnetahtml%2FPTO%2Fsearch-adv.htm&r=1&f=G&l=50&d=PALL&S1=FMID/38123456&OS=FMID/"
    "38123456&RS=FMID/38123456";
const std::string kReferencedBy =
    "Sect2=PTO1&Sect2=HITOFF&p=1&u=%2Fnetahtml%2FPTO%2Fsearch-bool.html&r=0&f=S&l=50&d=PALL&Query=ref/7654321";

// A page the site serves: at path, for the query when one is given.
struct Served {
  std::string path;
  // Without a query the route answers the path whatever query the request carries. When the same
  // path and query are registered again, the newer page has to win, since rows replace one
  // another's answers this way.
  std::optional<std::string> query;
  std::string file;  // "site/file"; empty: not found (routes stay from row to row)
};

// One call of one work item: the state before it, the pages the site offers, and what must hold
// afterwards. Rows are filled by position, so a new field belongs at the end or every table has to
// change.
struct ItemRow {
  const char* name;
  const char* className;
  int32_t bit;    // the member of this bit is called with it, and it is requested
  // Goes into g_lngWorkType only. The member is not called with it and its bit in g_ret is not
  // checked; its effect shows in columns, as with DocFStatusID when the front page is requested
  // together with the document.
  int32_t extra;  // further requested bits
  std::string casePage;  // "site/file" in g_Doc
  // Set after the case is made, so a row can show that stale values go: a Family of "old" must end
  // empty when the page has no family ID.
  std::map<std::string, std::string> before;  // columns of the case before the call
  std::vector<Served> served;
  std::map<std::string, std::string> caseFiles;  // download-folder file -> "site/file"
  // Afterwards.
  std::map<std::string, std::string> columns;
  // Paths inside the download folder that must exist afterwards. Further files are no failure, so
  // a file that must be absent needs its own check in the test.
  std::vector<std::string> files;
  // Whether the item's bit is set in g_ret afterwards. Finding nothing can count as done: a query
  // without hits gives true and an empty column.
  bool done;
  // A part that is given must occur exactly once, so an error noted twice fails the row.
  std::string errInfo;  // a part of ErrInfo; "" for an empty one
  // What the member call itself returns. The tables here all leave it true: a failed item shows
  // through done and errInfo, not through the return value.
  bool result = true;
};

// Splits at the first slash: "us_patft/case.html" becomes site "us_patft" and file "case.html".
// The slash is required; without one the whole text would be passed as both parts.
std::string Fixture(const std::string& siteAndFile) {
  const auto slash = siteAndFile.find('/');
  return adaptertest::SiteFixture(siteAndFile.substr(0, slash), siteAndFile.substr(slash + 1));
}

// Runs the rows against a local site and a test database. NewCase puts the case, the page and the
// requested work into the thread's adapter state, Play calls the adapter on that state and
// compares, and RequestsTo looks at what the site was asked. The state and the routes outlive a
// row, so NewCase resets what the next row depends on.
class UsFullTextItemsTest : public adaptertest::SiteWorld {
 protected:
  void SetUp() override {
    SiteWorld::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // asked for here before the database and the site are used.
    if (IsSkipped() || HasFatalFailure()) return;
    // Sends the three server settings to the local site, so the addresses the adapters build from
    // them reach the fixture routes.
    for (const char* setting : {"USPatFTServer", "USAppFTServer", "USImageServer"})
      Exec("UPDATE SystemConfig SET Value = '" + site.Url("") + "' WHERE NameE = '" + setting + "'");
    // Settings read before the update may sit in this cache; dropping it makes the next read see
    // the new addresses.
    korm::dal::ThreadState().g_SystemConfigCache.reset();
    // brivo init makes the base folder of the case folders.
    fs::create_directories(ThreadAdapterState().g_DownloadSettings.g_strElecBaseDir);
  }

  // A new case of the site with its page in g_Doc, the work requested.
  std::shared_ptr<CaseInfo> NewCase(const std::string& casePage, int32_t work) {
    // The adapter reads its input from this per-thread state rather than from arguments, so the
    // case must be in place before a member is called.
    auto& s = ThreadAdapterState();
    auto c = std::dynamic_pointer_cast<CaseInfo>(bllMain->CaseInfoCM()->GenerateModel());
    // A fresh ID for each case keeps the rows apart: the document a former row stored must not
    // turn up in the folder of the next.
    c->SetID(context->GetGUID());
    c->SetURL(site.Url(kCaseQuery));
    s.g_CaseInfo = c;
    s.g_strQueryOrIPID = c->ID();
    s.g_lngWorkType = work;
    // Rows of a test share the thread. A bit left by a successful row would make a later failing
    // one look done.
    s.g_ret = 0;
    html::Document doc;
    // The page is written straight into g_Doc, so an item starts from it without any request for
    // the case page.
    doc.Write(Fixture(casePage), c->URL());
    s.g_Doc = doc;
    return c;
  }

  // Order matters here: routes first, then the case, its old columns and its files, and only then
  // the call. The checks read the same case object the adapter worked on.
  void Play(const ItemRow& row) {
    SCOPED_TRACE(std::string(row.className) + ": " + row.name);
    auto& s = ThreadAdapterState();
    // Routes are added, never removed. A row that needs a path unanswered must come before the
    // rows that serve it, or register it with an empty file to get a 404.
    for (const Served& page : row.served)
      site.On({.path = page.path, .query = page.query},
              page.file.empty() ? testsupport::Reply::WithStatus(404, "Not Found")
                                : testsupport::Reply::Ok(Fixture(page.file)));
    const auto c = NewCase(row.casePage, row.bit | row.extra);
    for (const auto& [column, value] : row.before) c->SetProperty(column, com::Variant(value));
    const std::string folder = DownloadFolder();
    for (const auto& [file, fixture] : row.caseFiles) {
      const fs::path target = fs::path(folder) / file;
      // A name such as "Pages/000001.pdf" needs its folder first, as opening a file for writing
      // does not create one.
      fs::create_directories(target.parent_path());
      // The stream is a temporary, so the file is flushed and closed at the end of this statement,
      // before the adapter opens it. Binary mode keeps the PDF bytes unchanged.
      std::ofstream(target, std::ios::binary) << Fixture(fixture);
    }
    const auto adapter = adaptertest::CreateAdapter(row.className);
    // Leaves Play only; the loop in the calling test goes on with the next row.
    ASSERT_TRUE(adapter);
    EXPECT_EQ(adaptertest::CallDownMember(*adapter, row.bit, row.bit), row.result);
    // Masked with the row's own bit, so other bits the adapter may set do not matter.
    EXPECT_EQ((s.g_ret & row.bit) != 0, row.done);
    for (const auto& [column, value] : row.columns) EXPECT_EQ(c->GetProperty(column).ToString(), value) << column;
    for (const std::string& file : row.files) EXPECT_TRUE(fs::is_regular_file(fs::path(folder) / file)) << file;
    if (row.errInfo.empty()) {
      EXPECT_EQ(c->ErrInfo(), "");
    } else {
      EXPECT_EQ(adaptertest::CountOf(c->ErrInfo(), row.errInfo), 1u) << c->ErrInfo();
    }
  }

  // Counts by path alone, whatever the query, over the requests recorded since the last
  // ClearRequests.
  size_t RequestsTo(const std::string& path) const {
    size_t n = 0;
    for (const auto& request : site.Requests()) n += request.path == path ? 1 : 0;
    return n;
  }
};

// No row serves a page: the columns come from the case page already in g_Doc. The last two rows
// give each adapter a page without the number table, which must leave the number columns empty and
// the item not done.
TEST_P(UsFullTextItemsTest, BibliographicData) {
  const ItemRow rows[] = {
      {"granted patent", kPatft, wtDownBasicInf, 0, "us_patft/case.html", {}, {}, {},
       {{"CountryCode", "US"},
        {"RegNO", "7,654,321"},
        {"RegDate", "2010-02-02"},
        {"Name", "Widget with a hinge"},
        {"CaseTypeID", "2"},
        {"Inventor", "Smith; John (Springfield, IL), Doe; Jane (Peoria, IL)"},
        {"Applicant", "Widget Works, Inc. (Springfield, IL)"},
        {"AppNO", "11/456,789"},
        {"AppDate", "2006-07-11"},
        {"IntAppDate", "2005-03-01"},
        {"IntAppNO", "PCT/JP2005/001234"},
        {"IntPubNO", "WO2005/087654"},
        {"IntPubDate", "2005-09-22"},
        {"NatClass", "16/221; 16/250"},
        {"IntClass", "E05D 3/02\xC2\xA0(20060101)"},
        // The empty first and last rows of the priority table are not read.
        {"Priority", "Mar 14, 2004 [JP]\t2004-071234\r\nApr 2, 2004 [JP]\t2004-109876\r\n"},
        {"Abstract", "A widget has a hinge between its two leaves."},
        {"Claims",
         "1. A widget comprising two leaves and a hinge.\r\n2. The widget of claim 1, wherein the hinge is steel & "
         "brass."},
        {"Agency", "Smith & Jones LLP"},
        {"Cited", "5123456\tJune 1992\tJones\r\n6234567\tMay 2001\tBrown et al.\r\n1 234 567\tJan 2003\tEP"}},
       {}, true, ""},
      {"design patent", kPatft, wtDownBasicInf, 0, "us_patft/design.html", {}, {}, {},
       {{"RegNO", "D601,234"},
        {"RegDate", "2009-09-29"},
        {"Name", "Hinge cover"},
        {"CaseTypeID", "4"},
        {"AppNO", "29/301,456"},
        {"NatClass", "D8/330"},
        {"Priority", ""},
        {"Claims", ""},
        {"Cited", ""}},
       {}, true, ""},
      {"published application", kAppft, wtDownBasicInf, 0, "us_appft/case.html", {{"AppNO", "99/999,999"}}, {}, {},
       {{"CountryCode", "US"},
        {"PubNO", "20100054321"},
        {"PubDate", "2010-03-04"},
        {"Name", "Gadget stand"},
        {"CaseTypeID", "99"},
        {"RegNO", ""},
        // Cleared first, then the series code and the serial number grouped by thousands.
        {"AppNO", "12/456,789"},
        {"AppDate", "2009-08-27"},
        {"Applicant", "Gadget Co."},
        {"Agency", "SMITH & JONES LLP, 1 MAIN ST, SPRINGFIELD, IL 62701, US"},
        {"NatClass", "248/176.1"},
        {"IntClass", "F16M 11/00 20060101 F16M011/00"},
        {"Priority",
         "Date\tCode\tApplication Number\r\nAug 28, 2008\tJP\t2008-219876\r\nSep 5, 2008\tJP\t2008-228765\r\n"},
        {"Abstract", "A stand holds a gadget upright."},
        {"Claims", "1. A gadget stand comprising a base and an arm.\r\n2. The stand of claim 1, wherein the arm folds."},
        {"Cited", ""}},
       {}, true, ""},
      {"page without the number table", kPatft, wtDownBasicInf, wtSaveHtmlPage, "us_patft/busy.html", {}, {}, {},
       {{"HtmlStatusID", "3"}, {"RegNO", ""}, {"CountryCode", ""}}, {}, false, "[Err_ParsingFormat]"},
      {"application page without the number table", kAppft, wtDownBasicInf, wtSaveHtmlPage, "us_patft/busy.html",
       {}, {}, {}, {{"HtmlStatusID", "3"}, {"PubNO", ""}}, {}, false, "[Err_ParsingFormat]"},
  };
  for (const ItemRow& row : rows) Play(row);
  // This expression object is shared through g_Common, so a Global flag left on by the parsing
  // would change how its next user matches.
  EXPECT_EQ(ThreadAdapterState().g_Common->g_re()->Global(), false);
}

// A short patent number is padded to seven places before it goes into the address: "D12345" has
// six, becomes D012345 and is written D012,345, while "512345" becomes 0,512,345.
TEST_P(UsFullTextItemsTest, CasePageFetch) {
  // Answers any query, so a wrongly built number still gets a page; the check on the URL is what
  // catches it.
  site.On({.path = "/netacgi/nph-Parser"}, testsupport::Reply::Ok(Fixture("us_patft/case.html")));
  struct Row {
    const char* className;
    const char* ipno;
    bool fetched;
    std::string urlPart;  // a part of URL afterwards
  };
  const Row rows[] = {
      {kPatft, "D12345", true, "s1=D012,345.PN.&OS=PN/D012,345&RS=PN/D012,345"},
      {kPatft, "512345", true, "s1=0,512,345.PN."},
      {kPatft, "7,654,321", true, kCaseQuery},  // seven places already: the stored address
      {kPatft, "AB", true, kCaseQuery},         // no digit: the number rule leaves it
      {kAppft, "D12345", true, kCaseQuery},     // applications always use the stored address
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.className) + " " + row.ipno);
    const auto adapter = adaptertest::CreateAdapter(row.className);
    ThreadAdapterState().g_lngWorkType = wtGetIPList;
    adapter->DoWork();  // a run makes the request headers; here one over an empty list
    // Must follow DoWork: it replaces the list work in g_lngWorkType with the item's own and
    // clears g_ret.
    const auto c = NewCase("us_patft/case.html", wtDownBasicInf);
    c->SetIPNO(row.ipno);
    // Compared with a filled optional, so an empty result fails as well as a wrong one.
    EXPECT_EQ(adapter->GetBasePage(), std::optional<bool>(row.fetched));
    EXPECT_NE(c->URL().find(row.urlPart), std::string::npos) << c->URL();
    // The padding belongs to the address only; the number stored in the case stays as it was.
    EXPECT_EQ(c->IPNO(), row.ipno);
  }
  for (const auto& request : site.Requests())
    EXPECT_EQ(request.Header("User-Agent"), adapters::kUserAgent);
}

// Both walks start from a link on the case page and go through result pages or to the page of a
// single hit. The stored forms differ: Family keeps the commas and has no line end after the last
// number, while a CitedBy list drops the commas and ends each number with one, and a single hit
// has none.
TEST_P(UsFullTextItemsTest, FamilyAndReferencedBy) {
  // The case's own number lets the family walk leave the case out: a single hit that leads back to
  // 7,654,321 gives an empty Family. Application rows set PubNO for this.
  const std::map<std::string, std::string> own{{"RegNO", "7,654,321"}};
  // The site's routes stay from row to row: the unanswered query comes first.
  const ItemRow rows[] = {
      {"family query not answered", kPatft, wtDownFamily, 0, "us_patft/case.html", own, {}, {}, {{"Family", ""}}, {},
       true, ""},
      {"family over two result pages", kPatft, wtDownFamily, 0, "us_patft/case.html", own,
       {{"/netacgi/nph-Parser", kFamilyQuery, "us_patft/family_1.html"},
        {"/netacgi/family_2.html", std::nullopt, "us_patft/family_2.html"}},
       {}, {{"Family", "8,012,345\r\nD601,234"}}, {}, true, ""},
      {"family of a single hit", kPatft, wtDownFamily, 0, "us_patft/case.html", own,
       {{"/netacgi/nph-Parser", kFamilyQuery, "us_patft/single_hit.html"},
        {"/netacgi/nph-Parser", kSingleHit, "us_patft/design.html"}},
       {}, {{"Family", "D601,234"}}, {}, true, ""},
      {"single hit that is the case itself", kPatft, wtDownFamily, 0, "us_patft/case.html", own,
       {{"/netacgi/nph-Parser", kFamilyQuery, "us_patft/single_hit.html"},
        {"/netacgi/nph-Parser", kSingleHit, "us_patft/case.html"}},
       {}, {{"Family", ""}}, {}, true, ""},
      {"single hit without its page", kPatft, wtDownFamily, 0, "us_patft/case.html", own,
       {{"/netacgi/nph-Parser", kFamilyQuery, "us_patft/single_hit.html"},
        {"/netacgi/nph-Parser", kSingleHit, "us_patft/busy.html"}},
       {}, {{"Family", ""}}, {}, false, "[WN_DownFamily]:DownPatentFamily1\r\n"},
      {"family query without hits", kPatft, wtDownFamily, 0, "us_patft/case.html", own,
       {{"/netacgi/nph-Parser", kFamilyQuery, "us_patft/no_hits.html"}}, {}, {{"Family", ""}}, {}, true, ""},
      {"family query answered by another page", kPatft, wtDownFamily, 0, "us_patft/case.html", own,
       {{"/netacgi/nph-Parser", kFamilyQuery, "us_patft/busy.html"}}, {}, {{"Family", ""}}, {}, false,
       "[WN_DownFamily]:DownPatentFamily2\r\n"},
      {"case without a family ID", kPatft, wtDownFamily, 0, "us_patft/design.html", {{"Family", "old"}}, {}, {},
       {{"Family", ""}}, {}, true, ""},
      {"application family", kAppft, wtDownFamily, 0, "us_appft/case.html", {{"PubNO", "20100054321"}},
       {{"/netacgi/nph-Parser",
         "Sect1=PTO2&Sect2=HITOFF&u=%2Fnetahtml%2FPTO%2Fsearch-adv.html&r=0&p=1&f=S&l=50&Query=FMID%2F41234567&d=PG01",
         "us_appft/family_1.html"}},
       {}, {{"Family", "20110098765"}}, {}, true, ""},
      {"application family without hits", kAppft, wtDownFamily, 0, "us_appft/case.html", {{"PubNO", "20100054321"}},
       {{"/netacgi/nph-Parser",
         "Sect1=PTO2&Sect2=HITOFF&u=%2Fnetahtml%2FPTO%2Fsearch-adv.html&r=0&p=1&f=S&l=50&Query=FMID%2F41234567&d=PG01",
         "us_appft/no_hits.html"}},
       {}, {{"Family", ""}}, {}, true, ""},
      {"referenced by over two pages", kPatft, wtDownCited, 0, "us_patft/case.html", {},
       {{"/netacgi/nph-Parser", kReferencedBy, "us_patft/cited_by_1.html"},
        {"/netacgi/cited_by_2.html", std::nullopt, "us_patft/cited_by_2.html"}},
       {}, {{"CitedBy", "9123456\r\n8765432\r\nRE45678\r\n"}}, {}, true, ""},
      {"referenced by nobody", kPatft, wtDownCited, 0, "us_patft/case.html", {},
       {{"/netacgi/nph-Parser", kReferencedBy, "us_patft/no_hits.html"}}, {}, {{"CitedBy", ""}}, {}, true, ""},
      {"referenced by a single hit", kPatft, wtDownCited, 0, "us_patft/case.html", {},
       {{"/netacgi/nph-Parser", kReferencedBy, "us_patft/single_hit.html"},
        {"/netacgi/nph-Parser", kSingleHit, "us_patft/design.html"}},
       {}, {{"CitedBy", "D601234"}}, {}, true, ""},
      {"referenced-by list answered by another page", kPatft, wtDownCited, 0, "us_patft/case.html", {},
       {{"/netacgi/nph-Parser", kReferencedBy, "us_patft/busy.html"}}, {}, {{"CitedBy", ""}}, {}, false,
       "[WN_DownCited]:DownDownPatentCitedBy2\r\n"},
      {"case page without a referenced-by link", kPatft, wtDownCited, 0, "us_patft/design.html",
       {{"CitedBy", "old"}}, {}, {}, {{"CitedBy", ""}}, {}, true, ""},
  };
  // Several rows answer kFamilyQuery with different pages, so each depends on its own route
  // replacing the former one. An unanswered query counts as done with no family, whereas an answer
  // with a foreign page is an error.
  for (const ItemRow& row : rows) Play(row);
}

TEST_P(UsFullTextItemsTest, FamilyWalkStopsAtThePageBound) {
  Exec("UPDATE SystemConfig SET Value = '2' WHERE NameE = 'ListPageBound'");
  // SetUp cleared the cache before this setting changed, so it is cleared again for the walk to
  // read 2.
  korm::dal::ThreadState().g_SystemConfigCache.reset();
  // Every page offers a next page: the walk ends at the bound.
  Play({"family pages without end", kPatft, wtDownFamily, 0, "us_patft/case.html", {{"RegNO", "7,654,321"}},
        {{"/netacgi/nph-Parser", kFamilyQuery, "us_patft/family_1.html"},
         {"/netacgi/family_2.html", std::nullopt, "us_patft/family_1.html"}},
        {}, {{"Family", "8,012,345\r\n8,012,345"}}, {}, true, ""});
  // The answer to the query is page one and family_2.html is page two, which uses up the bound of
  // 2. Its next link points to family_2.html again and must not be followed.
  EXPECT_EQ(RequestsTo("/netacgi/family_2.html"), 1u);
  // Reaching the bound is no failure: the row above expects the item done with an empty ErrInfo,
  // so the log is the one place checked here that tells of the cut.
  EXPECT_NE(EngineLog().find("clsUS_PATFTServer:DownPatentFamily:Page bound reached:2"), std::string::npos);
}

// Routes for numbered page files, both ends included: from 5 to 5 gives just 5.pdf. An empty file
// name makes them answer 404.
std::vector<Served> Pages(const std::string& base, int from, int to, const std::string& file) {
  std::vector<Served> pages;
  for (int page = from; page <= to; ++page) pages.push_back({base + std::to_string(page) + ".pdf", std::nullopt, file});
  return pages;
}

// Takes the first list by value and appends to the copy. The routes in more are registered last,
// so they win where both name the same path.
std::vector<Served> With(std::vector<Served> pages, const std::vector<Served>& more) {
  pages.insert(pages.end(), more.begin(), more.end());
  return pages;
}

// Covers the ways to a document: page by page up to the number in the last-page link, or in one
// file through the full-pages form. Rows build on the routes of earlier ones, so moving one can
// change what another is served.
TEST_P(UsFullTextItemsTest, DocumentPages) {
  // The document number 07654321 cut into 076, 543 and 21, with the parts in reverse order. The
  // application row has the same pattern with the year second: 20100054321 gives 21/2010/43/005.
  const std::string base = "/fdd/21/543/076/";
  const std::vector<Served> viewer{{"/.piw", std::nullopt, "us_patft/viewer.html"}};
  std::vector<std::string> pageFiles;
  for (int page = 1; page <= 18; ++page) {
    char name[32];
    // Six digits with leading zeros, so page 1 is Pages/000001.pdf and sorting by name keeps the
    // page order past page 9.
    std::snprintf(name, sizeof name, "Pages/%06d.pdf", page);
    pageFiles.push_back(name);
  }
  std::vector<std::string> documentFiles = pageFiles;
  documentFiles.push_back("Doc.pdf");

  // DocStatusID ends as 1 where Doc.pdf is stored, 2 where the viewer has no pages, which still
  // counts as done, and 3 in the rows that fail. "Page five missing" replaces only the route of
  // 5.pdf; the other seventeen still answer from the first row, and later rows register all
  // eighteen again.
  const ItemRow rows[] = {
      {"eighteen pages from the last-page link", kPatft, wtDownDoc, 0, "us_patft/case.html", {},
       With(Pages(base, 1, 18, "us_patft/page.pdf"), viewer), {}, {{"DocStatusID", "1"}}, documentFiles, true, ""},
      {"whole document from the full-pages form", kPatft, wtDownDoc, 0, "us_patft/case.html", {},
       {{"/.piw", std::nullopt, "us_patft/viewer_full.html"},
        {"/.piw", "docid=07654321&IDKey=5C1F2E3A4B6D", "us_patft/full_pages.html"},
        {base + "full.pdf", std::nullopt, "us_patft/page.pdf"}},
       {}, {{"DocStatusID", "1"}}, {"Pages/000001.pdf", "Doc.pdf"}, true, ""},
      {"page five missing", kPatft, wtDownDoc, 0, "us_patft/case.html", {},
       With(Pages(base, 5, 5, ""), viewer), {},
       {{"DocStatusID", "3"}}, {"Pages/000004.pdf"}, false, "[WN_DownDoc]:[Err_Download]"},
      {"case page without a viewer link", kPatft, wtDownDoc, 0, "us_patft/busy.html", {}, viewer, {},
       {{"DocStatusID", "3"}}, {}, false, "[WN_DownDoc]:[Err_ParsingFormat]\r\n"},
      {"viewer not answered", kPatft, wtDownDoc, 0, "us_patft/case.html", {}, {{"/.piw", std::nullopt, ""}}, {},
       {{"DocStatusID", "3"}}, {},
       false, "[Err_GetPageDataSend]Status:404;statusText:Not Found"},
      {"viewer without pages", kPatft, wtDownDoc, wtDownDocFrontPage, "us_patft/case.html", {},
       {{"/.piw", std::nullopt, "us_patft/viewer_no_pages.html"}}, {}, {{"DocStatusID", "2"}, {"DocFStatusID", "2"}},
       {}, true, ""},
      {"last-page link without a number", kPatft, wtDownDoc, 0, "us_patft/case.html", {},
       {{"/.piw", std::nullopt, "us_patft/viewer_bad_count.html"}}, {}, {{"DocStatusID", "3"}}, {}, false,
       "[WN_DownDoc]:[Err_Download]"},
      {"last-page count past the page bound", kPatft, wtDownDoc, 0, "us_patft/case.html", {},
       With(Pages(base, 1, 18, "us_patft/page.pdf"), {{"/.piw", std::nullopt, "us_patft/viewer_huge_count.html"}}),
       {}, {{"DocStatusID", "3"}}, {}, false, "[WN_DownDoc]:[Err_ParsingFormat]"},
      {"front page only", kPatft, wtDownDocFrontPage, 0, "us_patft/case.html", {},
       With(Pages(base, 1, 18, "us_patft/page.pdf"), viewer), {}, {{"DocFStatusID", "1"}, {"DocStatusID", ""}},
       {"Pages/000001.pdf", "DocFrontPage.pdf"}, true, ""},
      {"application of two pages", kAppft, wtDownDoc, 0, "us_appft/case.html", {},
       {{"/.aiw", std::nullopt, "us_appft/viewer.html"},
        {"/fdd/21/2010/43/005/1.pdf", std::nullopt, "us_patft/page.pdf"},
        {"/fdd/21/2010/43/005/2.pdf", std::nullopt, "us_patft/page.pdf"}},
       {}, {{"DocStatusID", "1"}}, {"Pages/000002.pdf", "Doc.pdf"}, true, ""},
  };
  for (const ItemRow& row : rows) {
    // Request counts and progress reports below are meant for one row, so both records start empty
    // each time.
    site.ClearRequests();
    controller->reports.clear();
    Play(row);
    // Asked for after Play, because the folder belongs to the case Play has just made.
    const std::string document = (fs::path(DownloadFolder()) / "Doc.pdf").string();
    // The extra checks find their row by its name. If a row is renamed in the table only, its
    // checks no longer run and nothing fails.
    if (std::string(row.name) == "eighteen pages from the last-page link") {
      // The page fixture has one page, so eighteen files merge into eighteen pages. The bookmarks
      // carry the names of the merged files, which shows their order as well.
      EXPECT_EQ(adaptertest::PdfPageCount(document), 18);
      const auto titles = adaptertest::PdfBookmarkTitles(document);
      // Stops the test before front() and back() are used on a list that may be empty.
      ASSERT_EQ(titles.size(), 18u);
      EXPECT_EQ(titles.front(), "000001.pdf");
      EXPECT_EQ(titles.back(), "000018.pdf");
      EXPECT_EQ(RequestsTo(base + "18.pdf"), 1u);
      ASSERT_FALSE(controller->reports.empty());
      EXPECT_EQ(controller->reports.back().status, "[WN_DownDoc]:18/18");
    }
    if (std::string(row.name) == "whole document from the full-pages form") {
      EXPECT_EQ(RequestsTo(base + "full.pdf"), 1u);
      // The full file is the one-page fixture, so a count of 1 shows the document was not put
      // together from the eighteen single pages still on offer.
      EXPECT_EQ(adaptertest::PdfPageCount(document), 1);
    }
    if (std::string(row.name) == "page five missing") {
      // The merge needs every page: the document stops at the one that failed.
      EXPECT_FALSE(fs::exists(document));
      // Pages after the failed one are not tried, although the site would serve them; page 4 is
      // kept in the folder.
      EXPECT_FALSE(fs::exists(fs::path(DownloadFolder()) / "Pages/000006.pdf"));
      EXPECT_EQ(RequestsTo(base + "6.pdf"), 0u);
      EXPECT_EQ(RequestsTo(base + "18.pdf"), 0u);
      // The page number is reported even for the page that fails, so the last report names the
      // place where the download stopped.
      EXPECT_EQ(controller->reports.back().status, "[WN_DownDoc]:5/18");
    }
    if (std::string(row.name) == "last-page count past the page bound") {
      // Pages 1 to 18 are served in this row, so the failure comes from checking the count before
      // the first page is fetched, not from a missing page.
      EXPECT_EQ(site.RequestCount(), 1u);  // the viewer only
    }
    if (std::string(row.name) == "case page without a viewer link") {
      // The viewer route is there, so zero requests show that the item gave up on the case page
      // itself.
      EXPECT_EQ(RequestsTo("/.piw"), 0u);
    }
    if (std::string(row.name) == "last-page link without a number") {
      EXPECT_EQ(site.RequestCount(), 1u);
    }
    if (std::string(row.name) == "front page only") {
      // Page 2 is on offer as well; the front page must be had without fetching more of the
      // document.
      EXPECT_EQ(RequestsTo(base + "2.pdf"), 0u);
    }
  }
}

// No routes are needed: the picture is cut from a PDF already in the folder, either
// DocFrontPage.pdf or, when that is absent, Pages/000001.pdf.
TEST_P(UsFullTextItemsTest, AbstractPicture) {
  // The last two rows differ only in DocFStatusID. With 2 there is no front page to have, so the
  // picture gets 2 and the item is done; with the column unset the missing file is a download
  // error and the picture gets 3.
  const ItemRow rows[] = {
      {"from the front page", kPatft, wtDownAbstractPic, 0, "us_patft/case.html", {}, {},
       {{"DocFrontPage.pdf", "us_patft/page.pdf"}}, {{"APicStatusID", "1"}}, {"AbstractPic.jpg", "Thumbnail.jpg"},
       true, ""},
      {"from the first page file", kAppft, wtDownAbstractPic, 0, "us_appft/case.html", {}, {},
       {{"Pages/000001.pdf", "us_patft/page.pdf"}}, {{"APicStatusID", "1"}}, {"AbstractPic.jpg", "Thumbnail.jpg"},
       true, ""},
      {"no front page offered", kPatft, wtDownAbstractPic, 0, "us_patft/busy.html", {{"DocFStatusID", "2"}}, {}, {},
       {{"APicStatusID", "2"}}, {}, true, ""},
      {"no front page fetched", kPatft, wtDownAbstractPic, 0, "us_patft/busy.html", {}, {}, {},
       {{"APicStatusID", "3"}}, {}, false, "[WN_DownAbstractPic]:[Err_Download]\r\n"},
  };
  for (const ItemRow& row : rows) Play(row);
}

// The TEST_P bodies run only through an instantiation. This one runs each of them once, on Sqlite;
// another engine would be added to Values.
INSTANTIATE_TEST_SUITE_P(Sqlite, UsFullTextItemsTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
