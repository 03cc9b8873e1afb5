// brivo download of one case of each East-Asian office adapter, in-process
// on a base directory made as brivo init makes it, with the office on the
// loopback server: the stored columns and the merged documents read back
// with pdfinfo and qpdf.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/base_directory.h"
#include "host/commands.h"
#include "tests/adapters/base_database.h"
#include "tests/adapters/case_world.h"
#include "tests/adapters/site_rows.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::Reply;

// Plays an East-Asian patent office to brivo's own commands and checks what one downloaded case
// leaves behind. A test registers the office's pages and files on the server, points the stored
// office address or the case's address at it, and only then starts the download. Pages refer to
// each other through the address filled in when they are served, so the adapter walks from one to
// the next without leaving the loopback server. The base directory, the server, its request log
// and the fast clock are shared by the steps of a test. The results are read from CaseInfo and
// from the merged Doc.pdf in the case's Download folder.
class EastAsiaDownloadTest : public ::testing::Test {
 protected:
  // The members are built before this runs, so base already names a path under work; Exec, Query
  // and the commands need the directory to exist.
  void SetUp() override { brivo::host::InitBaseDirectory(base); }
  // The page's placeholder is filled with the server's address at registration. Without a query
  // the route is not tied to one; with a query, two routes on one path can give different pages.
  void Serve(const std::string& method, const std::string& path, const std::string& page,
             std::optional<std::string> query = std::nullopt) {
    server.On({.method = method, .path = path, .query = query},
              Reply::Ok(adaptertest::SitePage(page, server.Url("")), "text/html"));
  }
  // The bytes go out as they are, with no address filled in, which a PDF or an image needs.
  void ServeBytes(const std::string& path, const std::string& bytes, const std::string& type) {
    server.On({.path = path}, Reply::Ok(bytes, type));
  }
  void Exec(const std::string& sql) const { adaptertest::BaseExec(base, sql); }
  std::string Query(const std::string& sql) const { return adaptertest::BaseValue(base, sql); }
  // Adds the case, downloads it, and gives its ID.
  std::string Download(int32_t site, const std::vector<std::string>& numbers, const std::string& items) {
    // numbers holds the option and its value as separate arguments, such as "--app" and
    // "1020050012345", and is placed after the site.
    std::vector<std::string> add = {"case", "add", "--site", std::to_string(site)};
    add.insert(add.end(), numbers.begin(), numbers.end());
    EXPECT_EQ(Brivo(add), 0);
    // The ID is looked up by site, not taken from the output, so the site may have just one case
    // stored at this point.
    const std::string id = Query("SELECT ID FROM CaseInfo WHERE SiteID = '" + std::to_string(site) + "'");
    prepare(id);
    // A failed download shows the command's own output, which Brivo has just put in out.
    EXPECT_EQ(Brivo({"download", id, "--items", items}), 0) << out;
    return id;
  }
  int Brivo(std::vector<std::string> args) {
    // The base is added here, so callers give only the command and its options.
    args.insert(args.end(), {"--base", base});
    std::ostringstream o, e;
    const int code = brivo::host::RunBrivo(args, o, e);
    // Error text is joined after the normal output, so a failing expectation shows both.
    out = o.str() + e.str();
    return code;
  }
  // The path stands in single quotes for the shell; command may therefore carry options of its
  // own, as the qpdf calls do.
  std::string Pdf(const std::string& id, const std::string& command, const std::string& file) const {
    return adaptertest::CommandOutput(command + " '" + base + "/Cases/" + id + "/Download/" + file + "'");
  }
  std::string PdfBytes(int pages) const { return adaptertest::PdfBytes(work.path(), pages); }
  // The body of the first request to path.
  std::string AskedWith(const std::string& method, const std::string& path) const {
    // Requests are searched in recorded order and the first match wins. The text "(none)" makes a
    // search in the body fail visibly when the request was never sent.
    for (const auto& r : server.Requests()) {
      if (r.method == method && r.path == path) return r.body;
    }
    return "(none)";
  }

  // The order of these members matters: base is formed from work, and scoped refers to fast, so it
  // must be built after it and destroyed before it.
  testsupport::TempDir work;
  std::string base = work / "base";
  testsupport::FixtureServer server;
  testsupport::FastClock fast{20};
  testsupport::ScopedClock scoped{fast};
  std::function<void(const std::string& id)> prepare = [](const std::string&) {};
  std::string out;
};

TEST_F(EastAsiaDownloadTest, KoreanCase) {
  // Must precede the download: the search address comes from this Site row, and it has to lead to
  // the loopback server.
  Exec("UPDATE Site SET PageURL = '" + server.Url("/pateng/biblio/biblioFrame.do") + "' WHERE ID = 70");
  Serve("POST", "/pateng/biblio/biblioFrame.do", "kr_po/search_answer.html");
  Serve("GET", "/pateng/biblio/biblioMain.jsp", "kr_po/biblio.html");
  Serve("GET", "/pateng/biblio/biblioTop.jsp", "kr_po/top.html");
  // The two viewer pages share one path and differ only in pub_reg, so the full query selects the
  // page.
  Serve("GET", "/pateng/biblio/biblioMain_pdfAcrobat.jsp", "kr_po/viewer_a.html", "applno=1020050012345&pub_reg=A");
  Serve("GET", "/pateng/biblio/biblioMain_pdfAcrobat.jsp", "kr_po/viewer_b1.html", "applno=1020050012345&pub_reg=B1");
  ServeBytes("/pateng/remoteFile.do", PdfBytes(2), "application/pdf");
  const std::string id = Download(70, {"--app", "1020050012345"}, "basic,legal,doc,front");
  EXPECT_EQ(Query("SELECT DownloadStatusID, IPNO, AppNO, Name, CountryCode, CaseTypeID, LawStatus, DocStatusID, "
                  "DocFStatusID FROM CaseInfo WHERE ID = '" + id + "'"),
            "8|KR1020050012345|1020050012345|Hinge assembly for a folding widget|KR|2|Completion of Transmission|1|1");
  // Both publications, A and B1, lead to the same two-page file, so the merged document has 2 + 2
  // = 4 pages.
  EXPECT_NE(Pdf(id, "pdfinfo", "Doc.pdf").find("Pages:           4"), std::string::npos);
  EXPECT_NE(Pdf(id, "qpdf --json --json-key=outlines", "Doc.pdf").find("등록공보_1.pdf"), std::string::npos);
}

TEST_F(EastAsiaDownloadTest, HongKongRecord) {
  // This office's address is a SystemConfig value, where the Korean and Japanese tests change the
  // Site row.
  Exec("UPDATE SystemConfig SET Value = '" + server.Url("") + "' WHERE NameE = 'HKPORegister'");
  Serve("GET", "/patent/register.jsp", "hk_po/register_frames.html");
  Serve("GET", "/patent/fssr01500.jsp", "hk_po/record.html");
  Serve("POST", "/patent/search/fssr01100_main.jsp", "hk_po/search_answer.html");
  Serve("GET", "/patent/search/fssr01110.jsp", "hk_po/results_documents.html");
  // For "a1" the page is download_a1.html and the query ends in FILE=A1. toupper returns an int,
  // and the cast makes it a character again before it is appended.
  for (const char* f : {"a1", "b1", "b2"})
    Serve("GET", "/patent/search/fssr01300_top.jsp", std::string("hk_po/download_") + f + ".html",
          std::string("LANG=zh_TW&FILE=") + char(std::toupper(f[0])) + f[1]);
  for (const char* f : {"A1", "B1", "B2"})
    ServeBytes(std::string("/patent/pdf/1234567") + f + ".pdf", PdfBytes(1), "application/pdf");
  // The case is stored with its record address, as a result list would leave it, so "case add" is
  // not run and the download is started directly.
  const std::string id = adaptertest::StoreListedCase(
      base, 210, {{"PubNO", "1234567"}, {"IPNO", "HK1234567"}, {"URL", server.Url("/patent/register.jsp?NO=1234567")}});
  EXPECT_EQ(Brivo({"download", id, "--items", "basic,legal,doc,front,picture"}), 0) << out;
  EXPECT_EQ(Query("SELECT DownloadStatusID, AppNO, RegNO, CaseTypeID, RegDate, LawStatusList, DocStatusID, "
                  "DocFStatusID FROM CaseInfo WHERE ID = '" + id + "'"),
            "8|12345678.9|HK1234567|2|2013-07-12|專利已批予 Patent granted|1|1");
  // One page each for A1, B1 and B2 gives three.
  EXPECT_NE(Pdf(id, "pdfinfo", "Doc.pdf").find("Pages:           3"), std::string::npos);
  EXPECT_NE(Pdf(id, "qpdf --json --json-key=outlines", "Doc.pdf").find("更正 B2_1.pdf"), std::string::npos);
}

// The Chinese and English pages of the Taiwan office.
TEST_F(EastAsiaDownloadTest, TaiwanCases) {
  const struct {
    int32_t site;
    const char* start;
    const char* form;
    const char* action;
    const char* answer;
    const char* left;
    const char* name;
    const char* title;
    const char* asked;  // the search's number field
  } rows[] = {
      {200, "start.html", "/twpat/form.jsp", "/twpat/search.jsp", "answer_list.html", "left_gn.html", "鉸鏈組件",
       "公告說明_3.pdf", "_4_2_T=099101234"},
      {201, "start_en.html", "/twpat/form_en.jsp", "/twpat/search_en.jsp", "detail_en.html", "left_en.html",
       "Hinge assembly", "Patent Specifications_2.pdf", "_3_1_X=(099101234)@AN"},
  };
  // Both passes register some of the same paths, such as "/" and the left page for ID=gn, so the
  // second pass depends on its newer answers taking over.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.site);
    Exec("UPDATE Site SET URL = '" + server.Url("/") + "' WHERE ID = " + std::to_string(row.site));
    Serve("GET", "/", std::string("tw_po/") + row.start);
    Serve("GET", row.form, std::string("tw_po/") + (row.site == 200 ? "form.html" : "form_en.html"));
    Serve("POST", row.action, std::string("tw_po/") + row.answer);
    Serve("GET", "/twpat/record.jsp", "tw_po/record.html");
    Serve("GET", "/twpat/announce.jsp", "tw_po/announce.html");
    Serve("GET", "/twpat/detail.jsp", "tw_po/detail.html");
    for (const char* t : {"gn", "an"})
      Serve("GET", "/twpat/viewer.jsp", std::string("tw_po/viewer_") + t + ".html", std::string("ID=I123456&T=") + t);
    // Only the gn menu differs between the two language versions; the an menu is shared.
    Serve("GET", "/twpat/left.jsp", std::string("tw_po/") + row.left, "ID=gn");
    Serve("GET", "/twpat/left.jsp", "tw_po/left_an.html", "ID=an");
    // The names run from 00001.pdf to 00003.pdf; the fixed zeros suit single-digit page numbers
    // only.
    for (int p = 1; p <= 3; ++p) ServeBytes("/pdfs/I123456/0000" + std::to_string(p) + ".pdf", PdfBytes(1), "application/pdf");
    for (int p = 1; p <= 2; ++p)
      ServeBytes("/pdfs/201012345/0000" + std::to_string(p) + ".pdf", PdfBytes(1), "application/pdf");
    const std::string id = Download(row.site, {"--app", "099101234"}, "basic,legal,doc,front");
    EXPECT_EQ(Query("SELECT DownloadStatusID, IPNO, Name, CountryCode, DocStatusID, DocFStatusID FROM CaseInfo WHERE "
                    "ID = '" + id + "'"),
              std::string("8|TW099101234|") + row.name + "|TW|1|1");
    EXPECT_NE(Pdf(id, "qpdf --json --json-key=outlines", "Doc.pdf").find(row.title), std::string::npos);
    EXPECT_NE(AskedWith("POST", row.action).find(row.asked), std::string::npos) << AskedWith("POST", row.action);
    // The next row starts with an empty request log and no stored case, so neither check can be
    // met by what this row left.
    server.ClearRequests();
    Exec("DELETE FROM CaseInfo");
  }
}

TEST_F(EastAsiaDownloadTest, JapaneseCase) {
  Exec("UPDATE Site SET PageURL = '" + server.Url("/PA1/search.ipdl") + "' WHERE ID = 60");
  const struct {
    const char* method;
    const char* path;
    const char* file;
  } pages[] = {
      {"GET", "/PA1/search.ipdl", "search.html"},       {"POST", "/PA1/result.ipdl", "result_frames.html"},
      {"GET", "/PA1/list.ipdl", "list.html"},           {"POST", "/PA1/record.ipdl", "record.html"},
      {"POST", "/PA1/paj.ipdl", "paj_frames.html"},     {"GET", "/PA1/menu.ipdl", "menu.html"},
      {"GET", "/PA1/abstract.ipdl", "abstract.html"},   {"POST", "/PA1/keika.ipdl", "keika_frames.html"},
      {"GET", "/PA1/keika_list.ipdl", "keika_list.html"}, {"POST", "/PA1/trans.ipdl", "trans.html"},
      {"GET", "/Tokujitu/image.ipdl", "image_frames.html"},
  };
  for (const auto& p : pages) Serve(p.method, p.path, std::string("jp_ipdl/") + p.file);
  // One image answers for each page, so the pages differ in the merged document only by their
  // outline names.
  ServeBytes("/imgdata/page.gif", adaptertest::SiteFixture("jp_ipdl", "page.gif"), "image/gif");
  // The key joins country, number and kind code with commas. The last two reach the search form as
  // separate fields, checked below, while the application number 2004-123456 is read from the
  // office's pages.
  const std::string id = Download(60, {"--ipno", "JP,2005-123456,A"}, "basic,legal,doc,front");
  EXPECT_EQ(Query("SELECT DownloadStatusID, PubNO, AppNO, Name, LawStatus, DocStatusID, DocFStatusID FROM CaseInfo "
                  "WHERE ID = '" + id + "'"),
            "8|2005-123456|2004-123456|HINGE ASSEMBLY|Registration|1|1");
  EXPECT_NE(Pdf(id, "pdfinfo", "Doc.pdf").find("Pages:           3"), std::string::npos);
  EXPECT_NE(Pdf(id, "qpdf --json --json-key=outlines", "Doc.pdf").find("000002.gif"), std::string::npos);
  // The search form carried the key's number and kind code.
  const std::string search = AskedWith("POST", "/PA1/result.ipdl");
  EXPECT_NE(search.find("N2001=2005-123456"), std::string::npos) << search;
  EXPECT_NE(search.find("N1001=A"), std::string::npos) << search;
}

}  // namespace
