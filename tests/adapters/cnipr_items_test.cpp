// The CNIPR work items over the record page in g_Doc and the platform's
// services on the loopback server: the basic information of the three
// layouts, legal status, family and citations, the documents from the
// picture server with their progress, the front page and the abstract
// picture, each with its failures.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/image/jpeg_encode.h"
#include "platform/text/utf16.h"
#include "tests/adapters/cnipr_world.h"
#include "tests/support/command_output.h"

namespace {

using namespace brivo;
using adaptertest::DownMemberRow;
using adaptertest::kCniprClass;

// Routes match on the path alone: the legal status request carries a query, which the server keeps
// apart in r.query.
constexpr const char* kLegalPath = "/search!doLegalSearchByAn.action";
constexpr const char* kFamilyPath = "/wordtips!familyPatent.action";
constexpr const char* kCitedPath = "/reference!getCnReference.action";

std::string Jpeg() {
  const auto bytes = img::EncodeJpeg(img::Bitmap::Create(40, 30, 3, 128), 80);
  return std::string(bytes.begin(), bytes.end());
}

// Each test puts a record page into the thread's state, runs work items of the CNIPR adapter over
// it, and checks columns, files, requests or progress. PlayOn does the usual steps; tests that
// alter the page or need the item's own return value set the state by hand.
class CniprItemsTest : public adaptertest::CniprWorld {
 protected:
  // The clears come after the page is loaded and before the item runs, so counts made afterwards
  // concern this row alone. Routes added with site.On stay, which lets several rows use one route.
  void PlayOn(const std::string& page, const DownMemberRow& row) {
    LoadRecord(page);
    site.ClearRequests();
    controller->reports.clear();
    Play(kCniprClass, row);
  }
  std::vector<std::string> Progress() const {
    std::vector<std::string> texts;
    for (const auto& r : controller->reports) texts.push_back(r.status);
    return texts;
  }
  std::string Pdf(const std::string& file) { return DownloadFolder() + "/" + file; }
};

// The rows show how far reading gets. The check-code page keeps the application number and
// publication date read before the cut, leaves the applicant empty and still fails. The
// patent-number layout fills fewer columns but succeeds. The page without a detail table is the
// one run with wtSaveHtmlPage, and it ends with HtmlStatusID 3.
TEST_P(CniprItemsTest, BasicInformation) {
  // In a row, the work type and its extra bits are followed by the pages to serve and the files
  // already in the cache, and later by the columns and files expected, whether the item succeeds,
  // and the error text.
  const struct {
    const char* page;
    DownMemberRow row;
  } rows[] = {
      {"record.html",
       {"regular record", wtDownBasicInf, 0, {}, {}, "",
        {{"Name", "一种太阳能热水器"},
         {"AppNO", "CN201010123456.7"},
         {"CaseTypeID", "2"},
         {"CountryCode", "CN"},
         {"AppDate", "2010-03-15"},
         {"PubNO", "CN101234567A"},
         {"PubDate", "2010-09-01"},
         {"Applicant", "北京阳光能源科技有限公司"},
         {"Inventor", "张伟;李娜"},
         {"ApplicantAddress", "100083 北京市海淀区学院路30号"},
         {"CityCode", "11"},
         {"NatClass", "F24J2/00"},
         {"IntClass", "F24J2/00(2006.01)I"},
         {"Priority", ""},
         {"Agency", "北京三友知识产权代理有限公司"},
         {"Agent", "王强"},
         {"IntAppNO", "PCT/CN2009/001234"},
         {"IntAppDate", "2009-12-01"},
         {"IntPubNO", "WO2010/012345"},
         {"IntPubLan", "中"},
         {"IntPubDate", "2010-06-10"},
         {"EnterCountryDate", "2010-07-01"},
         {"RegDate", "2011-05-04"},
         {"ParentApp", ""},
         {"Abstract", "本发明公开了一种太阳能热水器，包括集热管和水箱。"},
         {"Claims", "1. 一种太阳能热水器，其特征在于：包括集热管和水箱。"},
         {"HtmlStatusID", ""}},
        {}, true, ""}},
      {"record_variants.html",
       {"number before the dates, claims without a comment before them", wtDownBasicInf, 0, {}, {}, "",
        {{"IntAppNO", "PCT/CN2009/001234"},
         {"IntAppDate", "2009-12-01"},
         {"IntPubNO", "WO 2010/012345"},
         {"IntPubLan", "中"},
         {"IntPubDate", "2010-06-10"},
         {"Claims", "1. 一种太阳能热水器，其特征在于：包括集热管和水箱。"}},
        {}, true, ""}},
      {"record_design.html",
       {"design", wtDownBasicInf, 0, {}, {}, "",
        {{"Name", "热水器（太阳能）"}, {"AppNO", "CN200930123456.X"}, {"CaseTypeID", "4"}, {"CountryCode", "CN"}},
        {}, true, ""}},
      {"record_patent_number.html",
       {"patent-number layout", wtDownBasicInf, 0, {}, {}, "",
        {{"AppNO", "us5123456"},
         {"CaseTypeID", "99"},
         {"CountryCode", "us"},
         {"NatClass", "B62K15/00"},
         {"IntClass", "B62K15/00"},
         {"Priority", "US19900105"},
         {"Abstract", "A folding bicycle frame."},
         {"ApplicantAddress", ""},
         {"Agency", ""},
         {"Claims", ""}},
        {}, true, ""}},
      {"no_record.html",
       {"no detail table (only one with a second class name)", wtDownBasicInf, wtSaveHtmlPage, {}, {}, "",
        {{"AppNO", ""}, {"HtmlStatusID", "3"}}, {}, false, "[Err_ParsingFormat]"}},
      {"check_code_record.html",
       {"page cut short by the check-code prompt", wtDownBasicInf, 0, {}, {}, "",
        {{"AppNO", "CN201010123456.7"}, {"PubDate", "2010-09-01"}, {"Applicant", ""}}, {}, false,
        "[WN_DownBasicInf]:"}},
  };
  for (const auto& r : rows) PlayOn(r.page, r.row);
  // Six rows ran; the count of one means the five others logged no such line.
  EXPECT_EQ(adaptertest::CountOf(EngineLog(), "ID:"), 1u);  // the page without a detail table
}

TEST_P(CniprItemsTest, LegalStatusFamilyAndCitations) {
  // A heading, then one line per event, newest first, each ended by CR LF, the last too. The first
  // event gives the case its status and begin date: 2011.05.04 becomes 2011-05-04.
  const std::string events =
      "法律状态公告日\t法律状态\t法律状态信息\r\n"
      "2011.05.04\t授权\t授权\r\n"
      "2010.11.03\t实质审查的生效\tIPC(主分类)：F24J 2/00 申请日：20100315\r\n"
      "2010.09.01\t公开\t公开\r\n";
  // The figure in the heading counts the rows of the table. Unlike the event list there is no line
  // end after the last row, so the expected Cited puts one between the two tables.
  const std::string examiner =
      "【 审查员引证专利文献（2）】\r\n被引证文献原始数据\t被引证文献公布号\t被引证文献公布日\r\n"
      "CN1234567A 一种热水器\tCN1234567A\t2003.05.07\r\nUS6000000A Solar heater\tUS6000000A\t1999.12.07";
  const std::string applicant =
      "【 申请人引证专利文献（1）】\r\n被引证文献原始数据\t被引证文献公布号\t被引证文献公布日\r\n"
      "JP2001123456A 太陽熱温水器\tJP2001123456A\t2001.05.08";
  // The unserved row stands before the rows that give the legal status path a route, so it meets a
  // 404.
  const struct {
    const char* page;
    DownMemberRow row;
  } rows[] = {
      {"record.html",
       {"legal status not served", wtDownLawStatus, 0, {}, {}, "", {{"LawStatusList", ""}}, {}, false,
        "[Err_GetPageDataSend]Status:404;statusText:"}},
      {"record.html",
       {"three legal events", wtDownLawStatus, 0, {{kLegalPath, "cnipr/legal_status.json"}}, {}, "",
        {{"LawStatus", "授权"}, {"LawStatusBeginDate", "2011-05-04"}, {"LawStatusList", events}}, {}, true, ""}},
      {"record.html",
       {"no legal events", wtDownLawStatus, 0, {{kLegalPath, "cnipr/legal_status_none.json"}}, {}, "",
        {{"LawStatus", ""}, {"LawStatusList", ""}}, {}, true, ""}},
      {"record.html",
       {"legal status no JSON", wtDownLawStatus, 0, {{kLegalPath, "cnipr/busy.html"}}, {}, "", {}, {}, false,
        "[Err_ParsingFormat]"}},
      {"record_patent_number.html",
       {"legal status of the patent-number layout: no request", wtDownLawStatus, 0, {}, {}, "", {}, {}, true, ""}},
      {"record.html",
       {"family without empty lines", wtDownFamily, 0, {{kFamilyPath, "cnipr/family.json"}}, {}, "",
        {{"Family", "CN101234567A\r\nWO2010012345A1"}}, {}, true, ""}},
      {"record_patent_number.html",
       {"family of the patent-number layout still asked", wtDownFamily, 0, {{kFamilyPath, "cnipr/family.json"}}, {},
        "", {{"Family", "CN101234567A\r\nWO2010012345A1"}}, {}, true, ""}},
      {"record.html",
       {"citations of examiner and applicant", wtDownCited, 0, {{kCitedPath, "cnipr/citations.json"}}, {}, "",
        {{"OthCited", "【 审查员引证非专利文献（2）】\r\n《太阳能热利用》，2005年第3期，第12-15页\r\n张伟，热水器设计手册，2008"},
         {"Cited", examiner + "\r\n" + applicant}},
        {}, true, ""}},
      {"record.html",
       {"applicant citations only", wtDownCited, 0, {{kCitedPath, "cnipr/citations_applicant_only.json"}}, {}, "",
        {{"OthCited", ""},
         {"Cited",
          "【 申请人引证专利文献（1）】\r\n被引证文献原始数据\t被引证文献公布号\t被引证文献公布日\r\n"
          "CN1111111A\tCN1111111A\t2001.01.01"}},
        {}, true, ""}},
      {"record.html",
       {"no citation data", wtDownCited, 0, {{kCitedPath, "cnipr/citations_none.json"}}, {}, "",
        {{"OthCited", ""}, {"Cited", ""}}, {}, true, ""}},
      {"record_design.html",
       {"no citations asked for a design", wtDownCited, 0, {}, {}, "", {{"Cited", ""}}, {}, true, ""}},
      {"record.html",
       {"citations without their object", wtDownCited, 0, {{kCitedPath, "cnipr/family.json"}}, {}, "", {}, {}, false,
        "[WN_DownCited]:"}},
  };
  for (const auto& r : rows) {
    PlayOn(r.page, r.row);
    // A row that serves nothing and yet succeeds must have done so without asking, as with the
    // legal status of the patent-number layout and the citations of a design. The unserved row is
    // left out by its done being false, as it does send a request.
    if (r.row.served.empty() && r.row.done) {
      EXPECT_EQ(site.RequestCount(), 0u) << r.row.name;
    }
  }
}

// Calls the item directly, so the state it needs is set here: the page, the case with its number,
// and the work type.
TEST_P(CniprItemsTest, LegalRequestNamesTheCase) {
  LoadRecord("record.html");
  site.On({.path = kLegalPath}, testsupport::Reply::Ok(Page("legal_status.json")));
  auto& s = ThreadAdapterState();
  s.g_CaseInfo = std::make_shared<CaseInfo>();
  s.g_CaseInfo->SetAppNO("CN201010123456.7");
  s.g_lngWorkType = wtDownLawStatus;
  adaptertest::CreateAdapter(kCniprClass)->DownLawStatus(wtDownLawStatus);
  ASSERT_EQ(site.RequestCount(), 1u);
  const auto r = site.Requests()[0];
  // The 51 characters end at the point of rd=0.; the digits behind it are not compared.
  EXPECT_EQ(r.query.substr(0, 51), "method=viewLegalStatus&strAn=CN201010123456.7&rd=0.");
}

// Forty events make 40 lines of 36 characters, 1440 in all, and the heading adds 21, so the full
// list of 1461 is well over the 1000 kept.
TEST_P(CniprItemsTest, LongLegalListIsCut) {
  std::string json = "{\"listLegalInfo\":[";
  for (int i = 0; i < 40; ++i) json += std::string(i ? "," : "") + R"({"strLegalStatus":"公开","strLegalStatusDay":"2010.09.01","strStatusInfo":"xxxxxxxxxxxxxxxxxxxx"})";
  json += "]}";
  site.On({.path = kLegalPath}, testsupport::Reply::Ok(json));
  LoadRecord("record.html");
  Play(kCniprClass, {"long list", wtDownLawStatus, 0, {}, {}, "", {}, {}, true, ""});
  // Counted in UTF-16 units, where 公开 is 2 and not the 6 of its UTF-8 bytes.
  EXPECT_EQ(text::Utf16Length(ThreadAdapterState().g_CaseInfo->LawStatusList()), 1000u);
}

// The five pages of the two publications on the picture server.
const std::map<std::string, std::string> kAllPages = {
    {"/tif/CN201010123456/FM/000001.tif", "cnipr/page.tif"}, {"/tif/CN201010123456/FM/000002.tif", "cnipr/page.tif"},
    {"/tif/CN201010123456/FM/000003.tif", "cnipr/page.tif"}, {"/tif/CN201010123456/SQ/000001.tif", "cnipr/page.tif"},
    {"/tif/CN201010123456/SQ/000002.tif", "cnipr/page.tif"}};

TEST_P(CniprItemsTest, DocumentOverSeveralPages) {
  // Pages of the grant publication are cached from 100001 on, so the first pages of the two
  // publications do not overwrite each other.
  PlayOn("record.html", {"both publications merged", wtDownDoc, 0, kAllPages, {}, "", {{"DocStatusID", "1"}},
                         {"Doc.pdf", "Pages/000001.tif", "Pages/000003.tif", "Pages/100002.tif"}, true, ""});
  // The total covers the publications reached so far: 3 during the first, then 3 + 2 = 5 during
  // the second.
  EXPECT_EQ(Progress(), (std::vector<std::string>{"[WN_DownDoc]:1/3", "[WN_DownDoc]:2/3", "[WN_DownDoc]:3/3",
                                                  "[WN_DownDoc]:4/5", "[WN_DownDoc]:5/5"}));
  ASSERT_EQ(site.RequestCount(), 5u);
  for (const auto& r : site.Requests()) {
    EXPECT_EQ(r.Header("Use-Contrl"), "CNIPRVIEWCTRL");
    EXPECT_EQ(r.Header("Use-Agent"), "BRIVOC");
    // stoi throws on a value that is not a number, which also fails the test; a number has to lie
    // in 0 to 999.
    const int code = std::stoi(r.Header("Check-Code"));
    EXPECT_TRUE(code >= 0 && code <= 999);
  }
  EXPECT_NE(testsupport::CommandOutput("pdfinfo '" + Pdf("Doc.pdf") + "'").find("Pages:           5"),
            std::string::npos);
  const std::string outlines = testsupport::CommandOutput("qpdf --json=2 --json-key=outlines '" + Pdf("Doc.pdf") + "'");
  for (const char* title : {"申请公布_1.tif", "申请公布_3.tif", "授权公布_2.tif"})
    EXPECT_NE(outlines.find(title), std::string::npos) << title;

  // Again with every page in the cache: no request, the progress still told.
  const std::map<std::string, std::string> cached = {
      {"Pages/000001.tif", "cnipr/page.tif"}, {"Pages/000002.tif", "cnipr/page.tif"},
      {"Pages/000003.tif", "cnipr/page.tif"}, {"Pages/100001.tif", "cnipr/page.tif"},
      {"Pages/100002.tif", "cnipr/page.tif"}};
  // The served map is empty and the five files are put in place beforehand, so DocStatusID 1 shows
  // that the PDF can be built from the cache alone.
  PlayOn("record.html", {"all pages cached", wtDownDoc, 0, {}, cached, "", {{"DocStatusID", "1"}}, {"Doc.pdf"}, true,
                         ""});
  EXPECT_EQ(site.RequestCount(), 0u);
  EXPECT_EQ(Progress().size(), 5u);
}

TEST_P(CniprItemsTest, DocumentFailures) {
  auto missing = kAllPages;
  missing.erase("/tif/CN201010123456/FM/000002.tif");
  PlayOn("record.html", {"one page missing", wtDownDoc, 0, missing, {}, "", {{"DocStatusID", "3"}}, {}, false,
                         "[Err_Download]"});
  // The error is recorded once for the document, and no PDF is left from the pages that did
  // arrive.
  EXPECT_EQ(adaptertest::CountOf(ThreadAdapterState().g_CaseInfo->ErrInfo(), "[Err_Download]"), 1u);
  EXPECT_FALSE(std::filesystem::exists(Pdf("Doc.pdf")));

  // Here status 2 goes with success: the layout has no documents, so both document columns get it
  // and nothing is requested.
  PlayOn("record_patent_number.html", {"patent-number layout: no documents", wtDownDoc, 0, {}, {}, "",
                                       {{"DocStatusID", "2"}, {"DocFStatusID", "2"}}, {}, true, ""});
  EXPECT_EQ(site.RequestCount(), 0u);

}

// Page counts as a damaged record page gives them: nothing is asked of the
// picture server, and the item fails as a page that does not read.
TEST_P(CniprItemsTest, PageCountsOutsideTheBound) {
  // The largest 32-bit integer, a large number, a negative one, a word and an empty text take the
  // place of the 3; SCOPED_TRACE names the one that failed.
  for (const char* count : {"2147483647", "99999999", "-1", "three", ""}) {
    SCOPED_TRACE(count);
    std::string page = Page("record.html");
    const std::string written = "var gktiftotalpages = \"3\"";
    page.replace(page.find(written), written.size(), std::string("var gktiftotalpages = \"") + count + "\"");
    html::Document doc;
    doc.Write(page, site.Url(adaptertest::kCniprRecordPath));
    ThreadAdapterState().g_Doc = doc;
    site.ClearRequests();
    // All pages are served, so the zero requests below come from the count being refused, not from
    // a lack of routes.
    Play(kCniprClass, {"damaged count", wtDownDoc, 0, kAllPages, {}, "", {{"DocStatusID", "3"}}, {}, false,
                       "[Err_ParsingFormat]"});
    EXPECT_EQ(site.RequestCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(Pdf("Doc.pdf")));
  }
}

// A page the picture server sends truncated is asked for again as the
// engine retries, then the document stops there: the later pages are never
// asked for and nothing is merged.
TEST_P(CniprItemsTest, TruncatedPageStopsTheDocument) {
  const std::string tif = Page("page.tif");
  for (const auto& [path, file] : kAllPages) site.On({.path = path}, testsupport::Reply::Ok(tif, "image/tiff"));
  // The later route for the same path takes the place of the whole page set in the loop.
  site.On({.path = "/tif/CN201010123456/FM/000002.tif"},
          testsupport::Reply::Ok(tif.substr(0, tif.size() / 2), "image/tiff"));
  LoadRecord("record.html");
  site.ClearRequests();
  Play(kCniprClass, {"second page truncated", wtDownDoc, 0, {}, {}, "", {{"DocStatusID", "3"}}, {"Pages/000001.tif"},
                     false, "[Err_Download]"});
  // One request for the first page and four for the second: the first try and three more.
  EXPECT_EQ(site.RequestCount(), 1u + 4u);
  // A cached page is used without a request, so a truncated one kept here would go into later
  // runs.
  EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/Pages/000002.tif"));
  EXPECT_FALSE(std::filesystem::exists(Pdf("Doc.pdf")));
}

TEST_P(CniprItemsTest, DocumentStoppedAtItsProgress) {
  for (const auto& [path, file] : kAllPages) site.On({.path = path}, testsupport::Reply::Ok(Page("page.tif")));
  LoadRecord("record.html");
  auto& s = ThreadAdapterState();
  s.g_CaseInfo = std::dynamic_pointer_cast<CaseInfo>(bllMain->CaseInfoCM()->GenerateModel());
  s.g_CaseInfo->SetID(context->GetGUID());
  s.g_lngWorkType = wtDownDoc;
  // The controller answers the first progress report with a stop. The report goes out before the
  // page is asked for, hence one report, no request, and no error text, since a stop is not a
  // failure of the item.
  controller->answer = wtStopWork;
  EXPECT_FALSE(adaptertest::CreateAdapter(kCniprClass)->DownDoc(wtDownDoc));
  EXPECT_EQ(site.RequestCount(), 0u);
  EXPECT_EQ(controller->reports.size(), 1u);
  EXPECT_EQ(s.g_CaseInfo->ErrInfo(), "");
}

TEST_P(CniprItemsTest, LatestDocumentOnly) {
  // The document choice travels in the extra bits of the work type, shifted up by 20.
  const int32_t latest = ddpLatest << 20;
  // Only the second publication is fetched; its files keep the numbers from 100001, while progress
  // counts only the two pages wanted.
  PlayOn("record.html", {"grant publication only", wtDownDoc, latest, kAllPages, {}, "", {{"DocStatusID", "1"}},
                         {"Doc.pdf", "Pages/100001.tif", "Pages/100002.tif"}, true, ""});
  EXPECT_EQ(Progress(), (std::vector<std::string>{"[WN_DownDoc]:1/2", "[WN_DownDoc]:2/2"}));
  EXPECT_EQ(site.RequestCount(), 2u);
}

TEST_P(CniprItemsTest, DefaultPictureServer) {
  std::string page = Page("record.html");
  const std::string url = site.Url("/pic/CN201010123456/abstract.jpg");
  // Blanks the picture address on the page; the five pages are still fetched below, so the
  // documents do not depend on it.
  page.replace(page.find(url), url.size(), "");
  html::Document doc;
  doc.Write(page, site.Url(adaptertest::kCniprRecordPath));
  ThreadAdapterState().g_Doc = doc;
  Play(kCniprClass, {"no picture address: the setting's server", wtDownDoc, 0, kAllPages, {}, "",
                     {{"DocStatusID", "1"}}, {"Doc.pdf"}, true, ""});
  EXPECT_EQ(site.RequestCount(), 5u);
}

TEST_P(CniprItemsTest, FrontPage) {
  PlayOn("record.html", {"first page not served", wtDownDocFrontPage, 0, {}, {}, "", {{"DocFStatusID", "3"}}, {},
                         false, "[Err_Download]"});
  PlayOn("record.html", {"first page of each publication", wtDownDocFrontPage, 0, kAllPages, {}, "",
                         {{"DocFStatusID", "1"}}, {"DocFrontPage.pdf", "Pages/000001.tif", "Pages/100001.tif"}, true,
                         ""});
  // Two of the five pages served are asked for, page 1 of each publication.
  EXPECT_EQ(site.RequestCount(), 2u);
  EXPECT_NE(testsupport::CommandOutput("pdfinfo '" + Pdf("DocFrontPage.pdf") + "'").find("Pages:           2"),
            std::string::npos);
  const std::string outlines =
      testsupport::CommandOutput("qpdf --json=2 --json-key=outlines '" + Pdf("DocFrontPage.pdf") + "'");
  EXPECT_NE(outlines.find("申请公布_1.tif"), std::string::npos);
  EXPECT_NE(outlines.find("授权公布_1.tif"), std::string::npos);

}

TEST_P(CniprItemsTest, DesignDocumentsAndPicture) {
  site.On({.path = "/jpg/CN200930123456/WG/000001.jpg"}, testsupport::Reply::Ok(Jpeg(), "image/jpeg"));
  // The design's page is a JPEG under /jpg, cached as 000001.jpg; one image gives a PDF of one
  // page.
  PlayOn("record_design.html", {"design front page from its one image", wtDownDocFrontPage, 0, {}, {}, "",
                                {{"DocFStatusID", "1"}}, {"DocFrontPage.pdf", "Pages/000001.jpg"}, true, ""});
  EXPECT_NE(testsupport::CommandOutput("pdfinfo '" + Pdf("DocFrontPage.pdf") + "'").find("Pages:           1"),
            std::string::npos);

  // The picture item's one request is for the design's first page, from which AbstractPic.jpg and
  // Thumbnail.jpg are made.
  PlayOn("record_design.html", {"design picture fetched through the front page", wtDownAbstractPic, 0, {}, {}, "",
                                {{"APicStatusID", "1"}}, {"AbstractPic.jpg", "Thumbnail.jpg", "Pages/000001.jpg"},
                                true, ""});
  EXPECT_EQ(site.RequestCount(), 1u);
}

TEST_P(CniprItemsTest, AbstractPicture) {
  site.On({.path = "/pic/CN201010123456/abstract.jpg"}, testsupport::Reply::Ok(Jpeg(), "image/jpeg"));
  // The three outcomes of APicStatusID: 1 when the picture is made, 2 with success when the page
  // has none to offer, 3 with failure when it cannot be fetched. The design row fails because this
  // test gives its first page no route.
  const struct {
    const char* page;
    DownMemberRow row;
  } rows[] = {
      {"record.html",
       {"from the picture server", wtDownAbstractPic, 0, {}, {}, "", {{"APicStatusID", "1"}},
        {"AbstractPic.jpg", "Thumbnail.jpg"}, true, ""}},
      {"no_record.html",
       {"no detail table: no picture", wtDownAbstractPic, 0, {}, {}, "", {{"APicStatusID", "2"}}, {}, true, ""}},
      {"record_patent_number.html",
       {"patent-number layout: no picture", wtDownAbstractPic, 0, {}, {}, "", {{"APicStatusID", "2"}}, {}, true, ""}},
      {"record_design.html",
       {"design without its first page", wtDownAbstractPic, 0, {}, {}, "", {{"APicStatusID", "3"}}, {}, false,
        "[Err_Download]"}},
  };
  for (const auto& r : rows) PlayOn(r.page, r.row);
}

// Runs every TEST_P above once, on SQLite; without an instantiation their bodies would not run at
// all.
INSTANTIATE_TEST_SUITE_P(Sqlite, CniprItemsTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
