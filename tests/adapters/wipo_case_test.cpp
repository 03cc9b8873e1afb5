// The WIPO adapter over its fixture pages: the case page fetched on its
// bibliography tab and read in the PCT and national layouts, the abstract
// picture, the documents tab (PDF, ZIP, mixed, missing, failing) and the
// front page, each member after a real GetBasePage against the loopback
// site; the session cookie spliced into document links.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "adapters/europe/wipo_server.h"
#include "common/file_system.h"
#include "dal/state/library_state.h"
#include "tests/adapters/site_rows.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_bomb.h"

namespace {

using namespace brivo;

constexpr const char* kClass = "clsWIPOServer";
const std::string kDetail = "/patentscope/search/en/detail.jsf";
const std::string kPct = "docId=WO2010012345&recNum=1";
const std::string kNat = "docId=CN12345678&recNum=1";
const std::string kPdf1 = "/patentscope/search/docservicepdf_pct/id00000012345678.pdf;jsessionid=ABC";
const std::string kPdf2 = "/patentscope/search/docservicepdf_pct/id00000012345679.pdf;jsessionid=ABC";
const std::string kZip1 = "/patentscope/search/docserviceimages/id00000012345678.zip;jsessionid=ABC";
const std::string kZip2 = "/patentscope/search/docserviceimages/id00000012345679.zip;jsessionid=ABC";
const std::string kPdfKept = "/patentscope/search/docservicepdf_pct/id00000012345679.pdf;jsessionid=KEPT";
const std::string kNatPdf = "/patentscope/search/docservicepdf_nat/CN101234567.pdf;jsessionid=ABC";
const std::string kAbstractPng = "/patentscope/search/docservicepdf_pct/images/WO2010012345_abs.png";
const std::string kNatAbstractPng = "/patentscope/search/en/images/CN101234567_abs.png";

// The adapter with its per-run setup (the request headers) at hand.
struct WipoProbe : adapters::clsWIPOServer {
  void Prepare() { PrepareRun(); }
};

using Served = std::map<std::string, std::string>;  // "path" or "path?query" -> fixture of wipo/

struct MemberRow {
  const char* name;
  int32_t bit;
  int32_t extra;
  bool pct;  // a WO case, else a Chinese national one
  Served served;
  std::map<std::string, std::string> columns;
  std::vector<std::string> files;  // in the download folder
  bool done;
  std::string errInfo;  // a part of ErrInfo, once; "" for an empty one
  const char* ipno = nullptr;  // the case's own number, where the page is another than WO2010012345's
};

Served With(Served pages, const Served& more) {
  for (const auto& [route, file] : more) pages.insert_or_assign(route, file);
  return pages;
}

Served PctPage(const char* page = "pct_biblio.html") { return {{kDetail + "?" + kPct + "&tab=PCT+Biblio", page}}; }
Served NatPage(const char* page = "national_biblio.html") {
  return {{kDetail + "?" + kNat + "&tab=NationalBiblio", page}};
}
Served PctTab(const char* page) { return With(PctPage(), {{kDetail + "?" + kPct + "&tab=PCTDocuments", page}}); }

class WipoCaseTest : public adaptertest::SiteWorld {
 protected:
  void SetUp() override {
    SiteWorld::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ThreadAdapterState().g_lngSite = 20;
    ThreadAdapterState().g_Site->SetID("20");
  }

  // The row's site: a fresh server, so no route of an earlier row answers.
  void Serve(const Served& served) {
    server = std::make_unique<testsupport::FixtureServer>("wipo");
    for (const auto& [route, file] : served) {
      const auto question = route.find('?');
      testsupport::Match match{.path = route.substr(0, question)};
      if (question != std::string::npos) match.query = route.substr(question + 1);
      testsupport::Reply reply = testsupport::Reply::Ok(adaptertest::SiteFixture("wipo", file));
      if (route.starts_with(kDetail) && route.find("Biblio") != std::string::npos)
        reply.SetCookie("JSESSIONID=ABC; Path=/patentscope");
      server->On(match, reply);
    }
    for (const auto& [path, bytes] : made) server->On({.path = path}, testsupport::Reply::Ok(bytes));
  }

  // A new case of the row's kind on a new adapter, its base page fetched.
  std::shared_ptr<WipoProbe> NewCase(bool pct, int32_t work, const char* ipno = nullptr) {
    auto& s = ThreadAdapterState();
    auto c = std::dynamic_pointer_cast<CaseInfo>(bllMain->CaseInfoCM()->GenerateModel());
    c->SetID(context->GetGUID());
    c->SetIPNO(ipno ? ipno : pct ? "WO2010012345" : "CN12345678");
    c->SetURL(server->Url(kDetail + "?" + (pct ? kPct : kNat)));
    s.g_CaseInfo = c;
    s.g_strQueryOrIPID = c->ID();
    s.g_lngWorkType = work;
    s.g_ret = 0;
    s.g_Doc = html::Document();
    auto adapter = std::make_shared<WipoProbe>();
    adapter->Prepare();
    return adapter;
  }

  void Play(const MemberRow& row) {
    SCOPED_TRACE(row.name);
    controller->reports.clear();
    Serve(row.served);
    auto& s = ThreadAdapterState();
    s.g_strSessionID.clear();
    s.g_Http.reset();
    const auto adapter = NewCase(row.pct, row.bit | row.extra, row.ipno);
    ASSERT_TRUE(adapter->GetBasePage().value_or(false));
    EXPECT_EQ(s.g_strSessionID, "ABC");
    if (beforeDown) beforeDown();
    CaseInfo& c = *s.g_CaseInfo;
    EXPECT_TRUE(adaptertest::CallDownMember(*adapter, row.bit, row.bit));
    EXPECT_EQ((s.g_ret & row.bit) != 0, row.done);
    for (const auto& [column, value] : row.columns) EXPECT_EQ(c.GetProperty(column).ToString(), value) << column;
    for (const std::string& file : row.files)
      EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(DownloadFolder()) / file)) << file;
    if (row.errInfo.empty()) {
      EXPECT_EQ(c.ErrInfo(), "");
    } else {
      EXPECT_EQ(adaptertest::CountOf(c.ErrInfo(), row.errInfo), 1u) << c.ErrInfo();
    }
  }

  std::string Pdf(const std::string& file) { return DownloadFolder() + "/" + file; }
  bool Requested(const std::string& path) {
    for (const auto& r : server->Requests())
      if (r.path == path) return true;
    return false;
  }

  // An archive as the site sends one: the folder WO2010012345 holding the
  // files given (name -> bytes), made by the common zip writer.
  std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& files) {
    const std::filesystem::path folder = scratch / "WO2010012345";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : files) std::ofstream(folder / name, std::ios::binary) << bytes;
    const std::string zip = scratch / "made.zip";
    korm::clsFileSystem fs;
    EXPECT_TRUE(fs.CreateZipFile(zip));
    EXPECT_TRUE(fs.AddToZipFile(folder.string(), zip));
    return testsupport::ReadFileBytes(zip);
  }
  void SetSetting(const std::string& name, const std::string& value) {
    Exec("UPDATE SystemConfig SET Value = '" + value + "' WHERE NameE = '" + name + "'");
    korm::dal::ThreadState().g_SystemConfigCache.reset();
  }

  std::unique_ptr<testsupport::FixtureServer> server = std::make_unique<testsupport::FixtureServer>("wipo");
  // Routes served with bytes made in the test (path -> body).
  std::map<std::string, std::string> made;
  // Run by Play once the base page is in, before the member.
  std::function<void()> beforeDown;
  testsupport::TempDir scratch;
};

TEST_P(WipoCaseTest, BibliographicData) {
  const MemberRow rows[] = {
      {"PCT layout, every label",
       wtDownBasicInf,
       wtSaveHtmlPage,
       true,
       PctPage(),
       {{"AppNO", "PCT/EP2009/054321"},
        {"IntAppNO", "PCT/EP2009/054321"},
        {"AppDate", "2009-04-10"},
        {"IntAppDate", "2009-04-10"},
        {"PubNO", "WO/2010/012345"},
        {"IntPubNO", "WO/2010/012345"},
        {"PubDate", "2010-02-04"},
        {"IntPubDate", "2010-02-04"},
        {"IntClass", "B65D 85/804 (2006.01), A47J 31/36 (2006.01)"},
        {"Applicant", "NESTEC S.A. "},  // the part before ";" is not trimmed again
        {"ApplicantAddress", "Avenue Nestlé 55, CH-1800 Vevey (CH) (All Except US)."},
        {"Inventor", "KAMERBEEK, Ralf; YOAKIM, Alfred"},
        {"Agent", "TROILLET, Maxime; Avenue Nestlé 55, CH-1800 Vevey (CH)"},
        {"Priority", "08154555.8 15.04.2008 EP"},
        {"Name", "(EN) CAPSULE WITH A FILTER"},
        {"Abstract", "(EN) A capsule for preparing a beverage in a brewing device."},
        {"IntPubLan", "English (EN)"},
        {"HtmlStatusID", "1"}},
       {"Page.htm"},
       true,
       ""},
      {"PCT header of four rows, a dash for a date, the Chinese language table",
       wtDownBasicInf,
       0,
       true,
       PctPage("pct_biblio_short.html"),
       {{"AppNO", "PCT/CN2010/000777"},
        {"AppDate", "2010-06-01"},
        {"PubDate", "-"},
        {"IntClass", ""},
        {"Name", ""},
        {"IntPubLan", "中文 (ZH)"}},
       {},
       true,
       "",
       "WO2011000777"},
      {"national layout with Chinese labels",
       wtDownBasicInf,
       0,
       false,
       NatPage(),
       {{"AppNO", "200910123456.7"},
        {"AppDate", "2009-01-21"},
        {"PubNO", "101234567"},
        {"PubDate", "2009-07-29"},
        {"IntClass", "H04L 29/06"},
        {"Applicant", "华为技术有限公司"},
        {"ApplicantAddress", ""},
        {"Inventor", "张三; 李四"},
        {"Agent", "北京同立钧成知识产权代理有限公司"},
        {"Name", "一种数据传输方法"},
        {"Abstract", "本发明公开了一种数据传输方法。"},
        {"IntPubLan", ""}},
       {},
       true,
       ""},
      {"national page without its tables",
       wtDownBasicInf,
       wtSaveHtmlPage,
       false,
       NatPage("no_structure.html"),
       {{"AppNO", ""}, {"HtmlStatusID", "3"}},
       {},
       false,
       "[Err_ParsingFormat]"},
      {"PCT page without its ids: an error of the item",
       wtDownBasicInf,
       wtSaveHtmlPage,
       true,
       PctPage("no_structure.html"),
       {{"AppNO", ""}, {"HtmlStatusID", "3"}},
       {},
       false,
       "[WN_DownBasicInf]:"},
  };
  for (const MemberRow& row : rows) Play(row);
}

TEST_P(WipoCaseTest, AbstractPicture) {
  const MemberRow rows[] = {
      {"PCT abstract link", wtDownAbstractPic, 0, true, With(PctPage(), {{kAbstractPng, "abstract.png"}}), {{"APicStatusID", "1"}},
       {"AbstractPic.jpg", "Thumbnail.jpg"}, true, ""},
      {"national abstract link, relative", wtDownAbstractPic, 0, false,
       With(NatPage(), {{kNatAbstractPng, "abstract.png"}}), {{"APicStatusID", "1"}},
       {"AbstractPic.jpg"}, true, ""},
      {"no abstract row: no picture", wtDownAbstractPic, 0, true, PctPage("pct_biblio_short.html"),
       {{"APicStatusID", "2"}}, {}, true, ""},
      {"national page without its tables", wtDownAbstractPic, 0, false, NatPage("no_structure.html"),
       {{"APicStatusID", "3"}}, {}, false, "[Err_ParsingFormat]"},
  };
  for (const MemberRow& row : rows) Play(row);
  EXPECT_EQ(adaptertest::CountOf(ThreadAdapterState().g_CaseInfo->ErrInfo(), "[Err_Download]"), 1u);
}

TEST_P(WipoCaseTest, AbstractPictureNotServed) {
  Play({"picture refused", wtDownAbstractPic, 0, true, PctPage(), {{"APicStatusID", "3"}}, {}, false,
        "[Err_GetPageDataSend]Status:404"});
  EXPECT_EQ(adaptertest::CountOf(ThreadAdapterState().g_CaseInfo->ErrInfo(), "[Err_Download]"), 1u);
}

TEST_P(WipoCaseTest, Documents) {
  const Served pdfs = {{kPdf1, "doc1.pdf"}, {kPdf2, "doc2.pdf"}};
  const MemberRow rows[] = {
      {"PDF rows, the middle one without a link", wtDownDoc, 0, true, With(PctTab("pct_documents.html"), pdfs),
       {{"DocStatusID", "1"}}, {"Pages/000001.pdf", "Pages/000003.pdf", "Doc.pdf"}, true, ""},
      {"ZIP rows: unpacked and merged", wtDownDoc, 0, true,
       With(PctTab("zip_documents.html"), {{kZip1, "doc_pages.zip"}, {kZip2, "doc_pages.zip"}}),
       {{"DocStatusID", "1"}}, {"Pages/000001.zip", "Pages/000002.zip", "Doc.pdf"}, true, ""},
      {"national tab, the link in the third cell", wtDownDoc, 0, false,
       With(NatPage(), {{kDetail + "?" + kNat + "&tab=NatCollDocuments", "national_documents.html"},
                        {kNatPdf, "doc2.pdf"}}),
       {{"DocStatusID", "1"}}, {"Pages/000001.pdf", "Doc.pdf"}, true, ""},
      {"only the heading rows", wtDownDoc, 0, true, PctTab("no_documents.html"),
       {{"DocStatusID", "2"}, {"DocFStatusID", "2"}}, {}, true, ""},
      {"tab page without the documents table", wtDownDoc, 0, true, PctTab("no_structure.html"),
       {{"DocStatusID", "2"}}, {}, true, ""},
      {"tab page not served", wtDownDoc, 0, true, PctPage(), {{"DocStatusID", "3"}}, {}, false,
       "[WN_DownDoc]:[Err_GetPageDataSend]Status:404;statusText:"},
      {"second document not served", wtDownDoc, 0, true,
       With(PctTab("pct_documents.html"), {{kPdf1, "doc1.pdf"}}), {{"DocStatusID", "3"}}, {"Pages/000001.pdf"},
       false, "[Err_Download]"},
  };
  for (const MemberRow& row : rows) Play(row);
}

TEST_P(WipoCaseTest, PagesProgressAndMergedDocument) {
  Play({"PDF rows", wtDownDoc, 0, true,
        With(PctTab("pct_documents.html"), {{kPdf1, "doc1.pdf"}, {kPdf2, "doc2.pdf"}}), {{"DocStatusID", "1"}},
        {"Doc.pdf"}, true, ""});
  std::vector<std::string> progress;
  for (const auto& report : controller->reports) progress.push_back(report.status);
  EXPECT_EQ(progress, (std::vector<std::string>{"[WN_DownDoc]:1/3", "[WN_DownDoc]:2/3", "[WN_DownDoc]:2/2"}));
  const std::string info = adaptertest::CommandOutput("pdfinfo '" + Pdf("Doc.pdf") + "'");
  EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
  const std::string outline = adaptertest::CommandOutput("qpdf --json --json-key=outlines '" + Pdf("Doc.pdf") + "'");
  for (const char* title : {"000001.pdf", "000003.pdf"}) EXPECT_NE(outline.find(title), std::string::npos) << outline;
}

// A ZIP row before the last, a PDF row: the archive is unpacked and its
// PDF goes into the merge; its other entries do not.
TEST_P(WipoCaseTest, MixedRowsMergeTheArchivesPages) {
  Play({"ZIP then PDF", wtDownDoc, 0, true,
        With(PctTab("mixed_documents.html"), {{kZip1, "doc_pages.zip"}, {kPdfKept, "doc2.pdf"}}),
        {{"DocStatusID", "1"}},
        {"Pages/000001.zip", "Pages/000002.pdf", "Pages/000001/WO2010012345/000001.pdf", "Doc.pdf"}, true, ""});
  EXPECT_NE(adaptertest::CommandOutput("pdfinfo '" + Pdf("Doc.pdf") + "'").find("Pages:           2"),
            std::string::npos);
}

// An archive that does not unpack whole is a failed download of the
// document, never merged in part: an entry climbing out of its folder, one
// inflating past ZipEntryBound (4 MiB of zeros in a few KB against a 1 MiB
// bound), entries that together inflate past four times that (whose data
// overlap, in a few KB), more entries than DocPageBound, an archive cut
// short or one with a flipped byte. Nothing of it stays: neither the archive
// (the next run fetches it again) nor its folder, and no entry is written
// past the bound; the log says why. Files an earlier run left in the folder
// are never merged with a whole archive.
TEST_P(WipoCaseTest, AnArchiveThatDoesNotUnpackWholeFailsTheDocument) {
  Exec("DELETE FROM SystemConfig WHERE NameE = 'ZipEntryBound'");
  Exec("INSERT INTO SystemConfig (ID, Name, NameE, Value, ControlType, Remark) VALUES "
       "('{00000000-0400-0000-0000-000000000090}', 'Bound', 'ZipEntryBound', '1048576', 10, '')");
  korm::dal::ThreadState().g_SystemConfigCache.reset();
  const std::string page = adaptertest::SiteFixture("wipo", "doc2.pdf");
  const std::string whole = MakeZip({{"000001.pdf", page}, {"000002.pdf", page}});
  // A byte inside the first page's data, found by its local header.
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(whole.at(at))) |
           static_cast<std::size_t>(static_cast<unsigned char>(whole.at(at + 1))) << 8;
  };
  const std::size_t header = whole.find("WO2010012345/000001.pdf") - 30;
  ASSERT_EQ(whole.compare(header, 4, "PK\x03\x04"), 0);
  std::string flipped = whole;
  flipped.at(header + 30 + u16(header + 26) + u16(header + 28) + 10) ^= 0x20;
  const struct {
    const char* name;
    std::string zip;  // "" for the fixture that climbs out
    bool merged;
    const char* fault;  // what the log gives as the reason
    const char* pageBound = "5000";
  } cases[] = {
      {"entry outside its folder", "", false, "lies outside the folder"},
      {"entry past the bound", MakeZip({{"000001.pdf", page}, {"000002.pdf", std::string(4 << 20, '\0')}}), false,
       "inflates past 1048576 bytes"},
      {"entries past the archive's bound", testsupport::OverlappingZip(8, 1000000), false,
       "inflate past 4194304 bytes together"},
      {"more entries than the page bound", MakeZip({{"000001.pdf", page}, {"000002.pdf", page}, {"000003.pdf", page}}),
       false, "more than 3 entries", "3"},
      {"cut short", whole.substr(0, whole.size() / 2), false, "not a zip archive"},
      {"a flipped byte", flipped, false, "does not read to its end"},
      {"whole, beside what an earlier run left", whole, true, "", "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetSetting("DocPageBound", c.pageBound);
    made.clear();
    if (!c.zip.empty()) made[kZip1] = c.zip;
    // What an earlier run left in the archive's folder.
    beforeDown = [&] {
      const std::filesystem::path stale = std::filesystem::path(DownloadFolder()) / "Pages/000001/WO2010012345";
      std::filesystem::create_directories(stale);
      std::ofstream(stale / "000000.pdf", std::ios::binary) << page;
    };
    Served served = PctTab("mixed_documents.html");
    served[kPdfKept] = "doc2.pdf";
    if (c.zip.empty()) served[kZip1] = "doc.zip";
    Play({c.name, wtDownDoc, 0, true, served, {{"DocStatusID", c.merged ? "1" : "3"}}, {}, c.merged,
          c.merged ? "" : "The file is missing or damaged:"});
    EXPECT_EQ(std::filesystem::exists(Pdf("Doc.pdf")), c.merged);
    EXPECT_EQ(std::filesystem::exists(Pdf("Pages/000001.zip")), c.merged);
    EXPECT_EQ(std::filesystem::exists(Pdf("Pages/000001")), c.merged);
    EXPECT_FALSE(std::filesystem::exists(Pdf("Pages/000001/WO2010012345/000000.pdf")));
    EXPECT_FALSE(std::filesystem::exists(Pdf("Pages/outside.pdf")));
    EXPECT_FALSE(std::filesystem::exists(Pdf("outside.pdf")));
    if (c.merged) {
      EXPECT_NE(adaptertest::CommandOutput("pdfinfo '" + Pdf("Doc.pdf") + "'").find("Pages:           3"),
                std::string::npos);
    } else {
      EXPECT_NE(EngineLog().find(":archive refused:" + Pdf("Pages/000001.zip") + ":"), std::string::npos);
      EXPECT_NE(EngineLog().find(c.fault), std::string::npos) << EngineLog();
    }
  }
  beforeDown = nullptr;
}

// The rows of the documents table are downloads a site's page sets: more
// than DocPageBound fail the item as a page-format error before any is asked.
TEST_P(WipoCaseTest, MoreDocumentRowsThanTheBoundAreRefused) {
  SetSetting("DocPageBound", "2");
  Play({"three rows against a bound of 2", wtDownDoc, 0, true,
        With(PctTab("pct_documents.html"), {{kPdf1, "doc1.pdf"}, {kPdf2, "doc2.pdf"}}), {{"DocStatusID", "3"}}, {},
        false, "[Err_ParsingFormat]"});
  EXPECT_FALSE(Requested(kPdf1));
  EXPECT_FALSE(Requested(kPdf2));
  SetSetting("DocPageBound", "3");
  Play({"three rows against a bound of 3", wtDownDoc, 0, true,
        With(PctTab("pct_documents.html"), {{kPdf1, "doc1.pdf"}, {kPdf2, "doc2.pdf"}}), {{"DocStatusID", "1"}},
        {"Doc.pdf"}, true, ""});
}

// A merge that fails is no fetched document: "3" with Err_Download.
TEST_P(WipoCaseTest, FailedMergeIsADownloadError) {
  const Served broken = With(PctTab("pct_documents.html"), {{kPdf1, "broken.pdf"}, {kPdf2, "not_a_document.pdf"}});
  // A downloaded file that does not open is a failed download: asked for
  // again as the engine retries, then dropped, never merged or kept.
  Play({"document that does not open", wtDownDoc, 0, true, broken, {{"DocStatusID", "3"}}, {}, false,
        "[WN_DownDoc]:[Err_Download]"});
  EXPECT_FALSE(std::filesystem::exists(Pdf("Doc.pdf")));
  EXPECT_FALSE(std::filesystem::exists(Pdf("Pages/000001.pdf")));
  Play({"front page from a document that does not open", wtDownDocFrontPage, 0, true, broken,
        {{"DocFStatusID", "3"}}, {}, false, "[WN_DownDocFrontPage]:[Err_Download]"});
  EXPECT_FALSE(std::filesystem::exists(Pdf("DocFrontPage.pdf")));
}

TEST_P(WipoCaseTest, FrontPage) {
  const MemberRow rows[] = {
      {"page 1 of the first document", wtDownDocFrontPage, 0, true,
       With(PctTab("pct_documents.html"), {{kPdf1, "doc1.pdf"}}), {{"DocFStatusID", "1"}},
       {"Pages/000001.pdf", "DocFrontPage.pdf"}, true, ""},
      {"first document a ZIP", wtDownDocFrontPage, 0, true, With(PctTab("zip_documents.html"), {{kZip1, "doc.zip"}}),
       {{"DocFStatusID", "2"}}, {"Pages/000001.zip"}, true, ""},
      // A failure, never "the site has none".
      {"first document not served", wtDownDocFrontPage, 0, true, PctTab("pct_documents.html"),
       {{"DocFStatusID", "3"}}, {}, false, "[Err_GetPageDataSend]Status:404"},
      {"no documents", wtDownDocFrontPage, 0, true, PctTab("no_documents.html"),
       {{"DocFStatusID", "2"}, {"DocStatusID", "2"}}, {}, true, ""},
      {"tab page not served", wtDownDocFrontPage, 0, true, PctPage(), {{"DocFStatusID", "3"}}, {}, false,
       "[Err_Download]"},
  };
  for (const MemberRow& row : rows) {
    Play(row);
    EXPECT_FALSE(Requested(kPdf2)) << row.name;  // the front page fetches one document
  }
  // The first row's front page is page 1 of the two-page document.
  Play(rows[0]);
  EXPECT_NE(adaptertest::CommandOutput("pdfinfo '" + Pdf("DocFrontPage.pdf") + "'").find("Pages:           1"),
            std::string::npos);
}

TEST_P(WipoCaseTest, BasePageAddress) {
  struct Row {
    const char* name;
    const char* ipno;
    std::string url;    // after the server
    std::string query;  // requested
  };
  const Row rows[] = {
      {"WO case", "WO2010012345", kDetail + "?" + kPct, kPct + "&tab=PCT+Biblio"},
      {"lower-case wo is national", "wo2010012345", kDetail + "?" + kPct, kPct + "&tab=NationalBiblio"},
      {"tab given in any case", "WO2010012345", kDetail + "?" + kPct + "&TAB=PCTDocuments",
       kPct + "&TAB=PCTDocuments"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server->ClearRequests();
    server->On({.path = kDetail}, testsupport::Reply::Ok(adaptertest::SiteFixture("wipo", "pct_biblio.html")));
    const auto adapter = NewCase(true, wtDownBasicInf);
    ThreadAdapterState().g_CaseInfo->SetIPNO(row.ipno);
    ThreadAdapterState().g_CaseInfo->SetURL(server->Url(row.url));
    EXPECT_TRUE(adapter->GetBasePage().value_or(false));
    ASSERT_EQ(server->RequestCount(), 1u);
    const auto request = server->Requests()[0];
    EXPECT_EQ(request.query, row.query);
    EXPECT_EQ(request.Header("User-Agent"), adapters::kUserAgent);
    EXPECT_EQ(request.Header("Accept-Encoding"), "gzip, deflate");
  }
  // Not served: False, and nothing in ErrInfo.
  server->On({.path = kDetail}, testsupport::Reply::WithStatus(404, "Not Found"));
  const auto adapter = NewCase(true, wtDownBasicInf);
  EXPECT_FALSE(adapter->GetBasePage().value_or(true));
  EXPECT_EQ(ThreadAdapterState().g_CaseInfo->ErrInfo(), "");
}

TEST_P(WipoCaseTest, GzipPageIsReadDecompressed) {
  testsupport::Reply reply = testsupport::Reply::Ok(adaptertest::SiteFixture("wipo", "pct_biblio.html"));
  reply.Gzip();
  server->On({.path = kDetail}, reply);
  const auto adapter = NewCase(true, wtDownBasicInf);
  ASSERT_TRUE(adapter->GetBasePage().value_or(false));
  EXPECT_TRUE(adapter->DownBasicInf(wtDownBasicInf));
  EXPECT_EQ(ThreadAdapterState().g_CaseInfo->Name(), "(EN) CAPSULE WITH A FILTER");
}

// Two cases on one adapter, each through the per-case driver: the first
// meets the captcha page and goes on with it; the second starts a new
// session, so the old cookie is not sent and the new one is captured.
TEST_P(WipoCaseTest, CaptchaRenewsTheSessionForTheNextCase) {
  const std::string first = kDetail + "?docId=WO2010000001&recNum=1";
  const std::string second = kDetail + "?docId=WO2010012345&recNum=2";
  server->On({.path = kDetail, .query = "docId=WO2010000001&recNum=1&tab=PCT+Biblio"},
          testsupport::Reply::Ok(adaptertest::SiteFixture("wipo", "captcha.html")).SetCookie("JSESSIONID=OLD; Path=/patentscope"));
  server->On({.path = kDetail, .query = "docId=WO2010012345&recNum=2&tab=PCT+Biblio"},
          testsupport::Reply::Ok(adaptertest::SiteFixture("wipo", "pct_biblio.html")).SetCookie("JSESSIONID=NEW; Path=/patentscope"));
  auto& s = ThreadAdapterState();
  const auto adapter = adaptertest::CreateAdapter(kClass);
  std::vector<std::string> ids;
  for (const std::string& url : {first, second}) {
    const std::string id = context->GetGUID();
    ids.push_back(id);
    InsertCase(id, "20", url == first ? "WO2010000001" : "WO2010012345");
    Exec("UPDATE CaseInfo SET URL = '" + server->Url(url) + "' WHERE ID = '" + id + "'");
    s.g_Site.reset();
    s.g_strQueryOrIPID = id;
    s.g_lngWorkType = wtDownBasicInf;
    s.g_WorkOrder = {wtDownBasicInf, wtDownLawStatus, wtDownFamily, wtDownCited, wtDownDoc, wtDownDocFrontPage,
                     wtDownAbstractPic};
    adapter->DoWork();
    if (url == first) {
      EXPECT_EQ(s.g_strSessionID, "OLD");
    }
  }
  EXPECT_EQ(s.g_strSessionID, "NEW");
  const auto requests = server->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].Header("Cookie"), "");
  // The captcha case went on and failed on its page; the next one was read.
  EXPECT_EQ(Query("SELECT DownloadStatusID FROM CaseInfo WHERE ID = '" + ids[0] + "'"), "3");
  EXPECT_EQ(Query("SELECT DownloadStatusID || '|' || Name FROM CaseInfo WHERE ID = '" + ids[1] + "'"),
            "8|(EN) CAPSULE WITH A FILTER");
}

INSTANTIATE_TEST_SUITE_P(Sqlite, WipoCaseTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
