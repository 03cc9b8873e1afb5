// The older CNIPR platform's documents over its fixture pages, each case
// run through the per-case driver: the publications fetched page by page
// with the page-image headers, merged with a bookmark per page, the front
// page from the first pages, and the coded XML parts unpacked from their
// archives with their stylesheet.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/adapters/cn_database_world.h"
#include "adapters/cn_database/cniprv1_server.h"
#include "tests/adapters/pdf_readback.h"

namespace {

using namespace brivo;
using adaptertest::Served;
namespace fs = std::filesystem;

// Drives one adapter's document work from a stored request and checks what it leaves behind. Each
// test gives Run a set of work flags and a list of canned replies, and a handler answers archive
// requests from a map held by the fixture. Afterwards the test reads back the case's columns, the
// files in its folder and the requests the server recorded. The handler consults the map only when
// a request arrives, so a test that changes an archive must do so before Run. The stored request
// is an address, a CRLF, then the form body to post.
constexpr const char* kStored =
    "{server}/zljs/Patent-Detail.jsp\r\n"
    "issearch=on&searchword=an%3D(cn02100001.2)&channelid=14%2C15%2C16&record=1&searchType=0";

// The three replies a case needs before any document: login, search result and detail page. Only
// the detail page varies, because it decides which publications and coded parts there are to
// fetch.
std::vector<Served> CasePages(const std::string& detail = "cniprv1/detail.html") {
  return {{"POST", "/login", "cniprv1/login_ok.html"},
          {"POST", "/zljs/hyjs-jieguo-ys.jsp", "cniprv1/search_result.html"},
          {"POST", "/zljs/Patent-Detail.jsp", detail}};
}

// Every page of both publications.
std::vector<Served> PageImages(const std::set<std::string>& missing = {}) {
  // All five addresses return the same image, so tests tell pages apart by address, file name and
  // bookmark, not by content. An address listed in missing gets no reply entry at all, which is
  // how a failed page is staged.
  std::vector<Served> pages;
  for (const char* page : {"/books/fm/2002/02100001/000001.tif", "/books/fm/2002/02100001/000002.tif",
                                  "/books/fm/2002/02100001/000003.tif", "/books/sq/2005/02100001/000001.tif",
                                  "/books/sq/2005/02100001/000002.tif"})
    if (!missing.contains(page)) pages.push_back({"GET", page, "cniprv1/page.tif"});
  return pages;
}

// The first list is taken by value, so appending changes a copy and the caller's list stays as it
// was.
std::vector<Served> With(std::vector<Served> pages, const std::vector<Served>& more) {
  pages.insert(pages.end(), more.begin(), more.end());
  return pages;
}

// Binary mode keeps line ends as they were written. A file that cannot be opened reads as an empty
// string, so a search for expected text in it finds nothing and the check fails.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Adds to the shared case driver the archive replies and a filter for page-image requests. Tests
// may edit the archives map freely, as each test gets its own fixture object.
class Cniprv1DocumentsTest : public adaptertest::CnDatabaseCaseTest {
 protected:
  void Run(int32_t work, const std::vector<Served>& pages) {
    RunCase(6, "clsCNIPRV1Server", kStored, work, pages, {}, [this] {
      // The archive of each coded-XML part, by its body.
      site.OnHandler({.method = "POST", .path = "/xml/DownloadXML.jsp"}, [this](const testsupport::RecordedRequest& r) {
        // The key is the body without its number and date:
        // "strChannelIDs=14&an=02100001.2&pd=2002.07.03&ft_type=1&strSelect=1" becomes
        // "strChannelIDs=14&ft_type=1&strSelect=1". A body lacking "&ft_type" would make substr
        // throw, so the request must keep that field.
        const auto it = archives.find(r.body.substr(0, r.body.find("&an=")) + r.body.substr(r.body.find("&ft_type")));
        // A combination taken out of the map becomes a failed download; CodedXmlArchiveNotThere
        // relies on this.
        if (it == archives.end()) return testsupport::Reply::WithStatus(404, "Not Found");
        return testsupport::Reply::Ok(adaptertest::SiteFixture("cniprv1", it->second), "application/zip");
      });
    });
  }
  // Keeps request order and repeats, so comparing the list also proves the order of fetching and
  // that no page was asked for twice.
  std::vector<std::string> PagePaths() const {
    std::vector<std::string> paths;
    for (const auto& r : site.Requests())
      if (r.path.starts_with("/books/")) paths.push_back(r.path);
    return paths;
  }
  // "strChannelIDs=14&ft_type=1&strSelect=1" -> archive fixture
  std::map<std::string, std::string> archives = {
      {"strChannelIDs=14&ft_type=1&strSelect=1", "part_claims.zip"},
      {"strChannelIDs=14&ft_type=2&strSelect=1", "part_description.zip"},
      {"strChannelIDs=17&ft_type=1&strSelect=1", "part_claims.zip"},
      {"strChannelIDs=17&ft_type=2&strSelect=1", "part_description.zip"},
  };
};

// Three pages of the first publication and two of the second make one five-page document.
TEST_P(Cniprv1DocumentsTest, BothPublicationsMerged) {
  Run(wtDownDoc, With(CasePages(), PageImages()));
  EXPECT_EQ(Column("DocStatusID"), "1");
  EXPECT_EQ(Column("ErrInfo"), "");
  EXPECT_EQ(PagePaths().size(), 5u);
  // The second publication's files start with 1 in place of 0, so its page 1 is 100001.tif and
  // cannot overwrite 000001.tif.
  for (const char* file : {"000001.tif", "000002.tif", "000003.tif", "100001.tif", "100002.tif"})
    EXPECT_TRUE(fs::is_regular_file(CaseFolder() + "/Pages/" + file)) << file;
  // The total grows as publications are reached: it is 3 during the first, then 3 + 2 = 5 during
  // the second, whose first page is therefore reported as 4/5.
  EXPECT_EQ(Progress("[WN_DownDoc]"), (std::vector<std::string>{"1/3", "2/3", "3/3", "4/5", "5/5"}));
  // The page-image server's client values, and a new check code per page.
  for (const auto& r : site.Requests()) {
    if (!r.path.starts_with("/books/")) continue;
    // These header names are compared exactly as spelled here; changing a spelling on one side
    // alone breaks the match.
    EXPECT_EQ(r.Header("Use-Contrl"), "TIFFVIEWERCTL");
    EXPECT_EQ(r.Header("Use-Agent"), "BRIVOD");
    EXPECT_EQ(r.Header("LIUSER-NAME"), "guest");
    const std::string code = r.Header("Check-Code");
    // This stops the test before std::stoi, which throws on an empty string.
    ASSERT_FALSE(code.empty());
    EXPECT_LE(std::stoi(code), 9999);
  }
  const std::string pdf = CaseFolder() + "/Doc.pdf";
  EXPECT_EQ(adaptertest::PdfPageCount(pdf), 5);
  const auto titles = adaptertest::PdfBookmarkTitles(pdf);
  ASSERT_EQ(titles.size(), 5u);
  // Bookmarks count pages within their own publication, so the fifth title, after three pages of
  // the first, ends in _2.
  EXPECT_TRUE(titles[0].ends_with("申请公开说明书_1.tif")) << titles[0];
  EXPECT_TRUE(titles[4].ends_with("审定授权说明书_2.tif")) << titles[4];

}

TEST_P(Cniprv1DocumentsTest, LatestPublicationOnly) {
  // The work value carries flags and a parameter together: the choice of publications is
  // multiplied by wpDownDocParam to move it to its own place, then joined to the flags.
  // Multiplication binds tighter than the bar, so no brackets are needed.
  Run(wtDownDoc | wpDownDocParam * static_cast<int32_t>(ddpLatest), With(CasePages(), PageImages()));
  EXPECT_EQ(Column("DocStatusID"), "1");
  EXPECT_EQ(PagePaths(), (std::vector<std::string>{"/books/sq/2005/02100001/000001.tif",
                                                   "/books/sq/2005/02100001/000002.tif"}));
  // A publication keeps its own numbering even when the earlier one is skipped, so these pages
  // still start with 1.
  EXPECT_TRUE(fs::is_regular_file(CaseFolder() + "/Pages/100002.tif"));
  EXPECT_FALSE(fs::exists(CaseFolder() + "/Pages/000001.tif"));
}

TEST_P(Cniprv1DocumentsTest, PageThatFails) {
  // Only the middle page of the first publication is left out. One absent page is enough to fail
  // the whole document: no partial Doc.pdf may appear, and the failure also reaches the overall
  // download status.
  Run(wtDownDoc, With(CasePages(), PageImages({"/books/fm/2002/02100001/000002.tif"})));
  EXPECT_EQ(Column("DocStatusID"), "3");
  // Exactly one entry is expected, so neither a repeated report nor a silent failure passes.
  EXPECT_EQ(adaptertest::CountOf(Column("ErrInfo"), "[WN_DownDoc]:[Err_Download]"), 1u) << Column("ErrInfo");
  EXPECT_FALSE(fs::exists(CaseFolder() + "/Doc.pdf"));
  EXPECT_EQ(Column("DownloadStatusID"), "3");
}

// Four runs on one fixture cover the sources of a front page. Each Run starts with an empty
// request record, which the counts below depend on.
TEST_P(Cniprv1DocumentsTest, FrontPage) {
  // Without a document run: page 1 of each publication only.
  Run(wtDownDocFrontPage, With(CasePages(), PageImages()));
  EXPECT_EQ(Column("DocFStatusID"), "1");
  EXPECT_EQ(PagePaths(), (std::vector<std::string>{"/books/fm/2002/02100001/000001.tif",
                                                   "/books/sq/2005/02100001/000001.tif"}));
  const std::string pdf = CaseFolder() + "/DocFrontPage.pdf";
  EXPECT_EQ(adaptertest::PdfPageCount(pdf), 2);
  // After the document run: its first pages, nothing fetched again.
  Run(wtDownDoc | wtDownDocFrontPage, With(CasePages(), PageImages()));
  EXPECT_EQ(Column("DocFStatusID"), "1");
  // Five requests, not seven: the front page reuses the two first pages that the document run has
  // already fetched.
  EXPECT_EQ(PagePaths().size(), 5u);
  // Every first page failing is a failure, not a case without documents.
  Run(wtDownDocFrontPage, With(CasePages(), PageImages({"/books/fm/2002/02100001/000001.tif",
                                                       "/books/sq/2005/02100001/000001.tif"})));
  EXPECT_EQ(Column("DocFStatusID"), "3");
  EXPECT_EQ(adaptertest::CountOf(Column("ErrInfo"), "[WN_DownDocFrontPage]:[Err_Download]"), 1u);
  // A page without publications has none to offer.
  Run(wtDownDoc | wtDownDocFrontPage, CasePages("cniprv1/detail_variants.html"));
  // Joining the two columns checks both at once: each must be 2, the status for nothing to offer,
  // as opposed to 3 for a failure.
  EXPECT_EQ(Column("DocStatusID") + Column("DocFStatusID"), "22");
  EXPECT_EQ(Column("DownloadStatusID"), "8");
}

TEST_P(Cniprv1DocumentsTest, CodedXmlParts) {
  Run(wtDownDoc | wtDownXmlDoc, With(CasePages(), PageImages()));
  EXPECT_EQ(Column("ErrInfo"), "");
  std::vector<std::string> bodies;
  for (const auto& r : site.Requests())
    if (r.path == "/xml/DownloadXML.jsp") bodies.push_back(r.body);
  // Order matters here: publications in turn, and within each ft_type 1 before 2. Each body
  // carries the date of its own publication.
  EXPECT_EQ(bodies, (std::vector<std::string>{
                        "strChannelIDs=14&an=02100001.2&pd=2002.07.03&ft_type=1&strSelect=1",
                        "strChannelIDs=14&an=02100001.2&pd=2002.07.03&ft_type=2&strSelect=1",
                        "strChannelIDs=17&an=02100001.2&pd=2005.03.04&ft_type=1&strSelect=1",
                        "strChannelIDs=17&an=02100001.2&pd=2005.03.04&ft_type=2&strSelect=1"}));
  // Parts are numbered straight through both publications: channel 14 gives 1 and 2, channel 17
  // gives 3 and 4. One stylesheet serves them all.
  for (const char* file : {"XmlPart1.xml", "XmlPart2.xml", "XmlPart3.xml", "XmlPart4.xml", "style.xsl"})
    EXPECT_TRUE(fs::is_regular_file(CaseFolder() + "/" + file)) << file;
  // The archives are kept beside the page images, named by publication and then part, so
  // 002-001.zip is the source of XmlPart3.xml.
  for (const char* file : {"001-001.zip", "001-002.zip", "002-001.zip", "002-002.zip"})
    EXPECT_TRUE(fs::is_regular_file(CaseFolder() + "/Pages/" + file)) << file;
  // The first stylesheet reference points at the copy; a second stays.
  const std::string xml = FileText(CaseFolder() + "/XmlPart1.xml");
  EXPECT_NE(xml.find("href=\"style.xsl\"?>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("href=\"XSL/xsl0117NEW.xsl\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("权利要求书"), std::string::npos);
  EXPECT_NE(FileText(CaseFolder() + "/XmlPart2.xml").find("说明书"), std::string::npos);
  EXPECT_NE(FileText(CaseFolder() + "/style.xsl").find("xsl:stylesheet"), std::string::npos);
}

// The coded XML runs exactly when it is asked for, alone too.
TEST_P(Cniprv1DocumentsTest, CodedXmlOnlyWhenAsked) {
  const struct {
    const char* name;
    int32_t work;
    std::size_t archives;
  } rows[] = {
      {"documents alone", wtDownDoc, 0},
      {"coded XML alone", wtDownXmlDoc, 4},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Run(row.work, With(CasePages(), PageImages()));
    std::size_t asked = 0;
    // The comparison yields true or false and adds 1 or 0, which makes this a count of archive
    // requests.
    for (const auto& r : site.Requests()) asked += r.path == "/xml/DownloadXML.jsp";
    EXPECT_EQ(asked, row.archives);
    EXPECT_EQ(fs::is_regular_file(CaseFolder() + "/XmlPart1.xml"), row.archives > 0);
  }
}

TEST_P(Cniprv1DocumentsTest, CodedXmlOfTheLatestChannel) {
  Run(wtDownDoc | wtDownXmlDoc | wpDownDocParam * static_cast<int32_t>(ddpLatest), With(CasePages(), PageImages()));
  std::vector<std::string> bodies;
  // Sixteen characters are exactly "strChannelIDs=" plus the two-digit channel, so part type and
  // date play no role in this comparison.
  for (const auto& r : site.Requests())
    if (r.path == "/xml/DownloadXML.jsp") bodies.push_back(r.body.substr(0, 16));
  EXPECT_EQ(bodies, (std::vector<std::string>{"strChannelIDs=17", "strChannelIDs=17"}));
  // Numbering follows the publication's position, not the count of parts fetched: with the first
  // one skipped, the second still begins at 3.
  EXPECT_TRUE(fs::is_regular_file(CaseFolder() + "/XmlPart3.xml"));
  EXPECT_FALSE(fs::exists(CaseFolder() + "/XmlPart1.xml"));
}

TEST_P(Cniprv1DocumentsTest, ArchiveNamesNeverChooseWhereFilesLand) {
  // Both replacements go in before Run, so the handler serves them for the first channel's two
  // parts.
  archives["strChannelIDs=14&ft_type=1&strSelect=1"] = "part_hostile.zip";
  archives["strChannelIDs=14&ft_type=2&strSelect=1"] = "part_flat.zip";
  Run(wtDownDoc | wtDownXmlDoc, With(CasePages("cniprv1/detail_variants.html"), PageImages()));
  // The part's own XML file is taken; the climbing names are refused.
  EXPECT_NE(FileText(CaseFolder() + "/XmlPart1.xml").find("权利要求书"), std::string::npos);
  // The search covers the whole base directory and not just the case folder, because a name that
  // climbs would land above that folder.
  for (const auto& entry : fs::recursive_directory_iterator(base.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_NE(name, "escape.xml") << entry.path();
    EXPECT_NE(name, "outside.xml") << entry.path();
  }
  // An archive whose first entry is no folder gives no part; the item is still done.
  EXPECT_FALSE(fs::exists(CaseFolder() + "/XmlPart2.xml"));
  EXPECT_EQ(Column("ErrInfo"), "");
}

TEST_P(Cniprv1DocumentsTest, CodedXmlArchiveNotThere) {
  // The first part's archive still arrives and only the second is refused. The absence of
  // XmlPart1.xml below therefore shows that unpacking waits until every archive has been fetched.
  archives.erase("strChannelIDs=14&ft_type=2&strSelect=1");
  Run(wtDownDoc | wtDownXmlDoc, With(CasePages("cniprv1/detail_variants.html"), PageImages()));
  EXPECT_FALSE(fs::exists(CaseFolder() + "/XmlPart1.xml"));  // no unpacking at all
  const std::string errInfo = Column("ErrInfo");
  EXPECT_NE(errInfo.find("[WN_DownXmlDoc]:Url:"), std::string::npos) << errInfo;
  EXPECT_EQ(adaptertest::CountOf(errInfo, "[WN_DownXmlDoc]:[Err_Download]"), 1u) << errInfo;
}

// Calls the replacement directly on a small file, with no case run around it.
TEST_P(Cniprv1DocumentsTest, StylesheetReferenceInAnyLetterCase) {
  const std::string file = (base / "part.xml");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the adapter opens it.
  std::ofstream(file) << "<a HREF=\"XSL/xsl0117NEW.xsl\"/><b href=\"xsl/XSL0117new.xsl\"/>";
  // CreateAdapter hands back a general adapter pointer, while ReplaceXsl is called on the concrete
  // class. The cast gives null for another class, and the next line then ends the test.
  auto adapter = std::dynamic_pointer_cast<adapters::clsCNIPRV1Server>(adaptertest::CreateAdapter("clsCNIPRV1Server"));
  ASSERT_TRUE(adapter);
  std::string name = file;
  // The result is false even though the replacement took place, so callers cannot read it as a
  // sign of whether the file changed.
  EXPECT_FALSE(adapter->ReplaceXsl(name));
  // The match ignores letter case but the replacement is written in lower case, so HREF becomes
  // href. Only the first of two matching references changes.
  EXPECT_EQ(FileText(file), "<a href=\"style.xsl\"/><b href=\"xsl/XSL0117new.xsl\"/>");
}

// Value-parameterised tests run only when instantiated; this runs each of them once, on SQLite.
INSTANTIATE_TEST_SUITE_P(Sqlite, Cniprv1DocumentsTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
