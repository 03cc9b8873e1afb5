// brivo end to end on a base directory made as brivo init makes it, with the
// WIPO pages on the loopback server: a PCT case added, given the detail-page
// address a list walk stores, and downloaded with its bibliographic data,
// abstract picture, documents and front page.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/base_directory.h"
#include "host/commands.h"
#include "tests/adapters/base_database.h"
#include "tests/adapters/site_rows.h"
#include "tests/support/fast_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kDetail = "/patentscope/search/en/detail.jsf";
const std::string kCase = "docId=WO2010012345&recNum=1";

class WipoDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override { brivo::host::InitBaseDirectory(base); }
  testsupport::Reply Page(const std::string& file, const std::string& type = "text/html") const {
    return testsupport::Reply::Ok(adaptertest::SiteFixture("wipo", file), type);
  }
  std::string Query(const std::string& sql) const { return adaptertest::BaseValue(base, sql); }
  std::string CaseFile(const std::string& id, const std::string& file) const {
    return base + "/Cases/" + id + "/Download/" + file;
  }

  testsupport::TempDir work;
  std::string base = work / "base";
  testsupport::FixtureServer server{"wipo"};
  // Slow enough that a loaded machine does not look like a stalled engine.
  testsupport::FastClock fast{20};
  testsupport::ScopedClock scoped{fast};
};

TEST_F(WipoDownloadTest, PctCase) {
  server.On({.path = kDetail, .query = kCase + "&tab=PCT+Biblio"},
            Page("pct_biblio.html").Gzip().SetCookie("JSESSIONID=S1; Path=/patentscope"));
  server.On({.path = kDetail, .query = kCase + "&tab=PCTDocuments"}, Page("pct_documents.html"));
  server.On({.path = "/patentscope/search/docservicepdf_pct/id00000012345678.pdf;jsessionid=S1"},
            Page("doc1.pdf", "application/pdf"));
  server.On({.path = "/patentscope/search/docservicepdf_pct/id00000012345679.pdf;jsessionid=S1"},
            Page("doc2.pdf", "application/pdf"));
  server.On({.path = "/patentscope/search/docservicepdf_pct/images/WO2010012345_abs.png"},
            Page("abstract.png", "image/png"));

  const std::string id =
      adaptertest::StoreListedCase(base, 20, {{"IPNO", "WO2010012345"}, {"URL", server.Url(kDetail + "?" + kCase)}});
  std::ostringstream dout, derr;
  const int code = brivo::host::RunBrivo({"download", id, "--items", "basic,doc,front,picture", "--base", base},
                                         dout, derr);
  EXPECT_EQ(code, 0) << dout.str() << derr.str();
  EXPECT_EQ(Query("SELECT AppNO || '|' || AppDate || '|' || PubNO || '|' || IntClass || '|' || Name || '|' || "
                  "IntPubLan || '|' || DocStatusID || '|' || DocFStatusID || '|' || APicStatusID || '|' || "
                  "DownloadStatusID FROM CaseInfo WHERE ID = '" + id + "'"),
            "PCT/EP2009/054321|2009-04-10|WO/2010/012345|B65D 85/804 (2006.01), A47J 31/36 (2006.01)|"
            "(EN) CAPSULE WITH A FILTER|English (EN)|1|1|1|8");
  const std::string doc = adaptertest::CommandOutput("pdfinfo '" + CaseFile(id, "Doc.pdf") + "'");
  EXPECT_NE(doc.find("Pages:           3"), std::string::npos) << doc;
  const std::string outline =
      adaptertest::CommandOutput("qpdf --json --json-key=outlines '" + CaseFile(id, "Doc.pdf") + "'");
  for (const char* title : {"000001.pdf", "000003.pdf"}) EXPECT_NE(outline.find(title), std::string::npos) << outline;
  const std::string front = adaptertest::CommandOutput("pdfinfo '" + CaseFile(id, "DocFrontPage.pdf") + "'");
  EXPECT_NE(front.find("Pages:           1"), std::string::npos) << front;
  EXPECT_TRUE(std::filesystem::is_regular_file(CaseFile(id, "AbstractPic.jpg")));
  // The base page once; the session taken from it went into the document links.
  std::vector<std::string> paths;
  for (const auto& request : server.Requests()) paths.push_back(request.path + "?" + request.query);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), kDetail + "?" + kCase + "&tab=PCT+Biblio"), 1) << ::testing::PrintToString(paths);
}

}  // namespace
