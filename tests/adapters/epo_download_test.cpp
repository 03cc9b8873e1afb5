// brivo end to end with the EPO web search on the loopback server: a case
// added by its publication number, its address as a result list stores it,
// then every item downloaded: bibliographic data, legal events and the
// clipping through the remote-script servlet with the page's session, the
// family and citation lists, and the document merged page by page with its
// front page.

#include <gtest/gtest.h>

#include <string>

#include "tests/adapters/download_world.h"

namespace {

class EpoDownloadTest : public adaptertest::DownloadWorld {
 protected:
  testsupport::Reply Fixture(const std::string& file, const std::string& type = "text/html") const {
    return DownloadWorld::Fixture("epo", file, type);
  }
  void Serve(const std::string& method, const std::string& path, const std::string& file,
             const std::string& type = "text/html") {
    server.On({.method = method, .path = path}, Fixture(file, type));
  }
};

TEST_F(EpoDownloadTest, WholeCase) {
  const std::string details = "/publicationDetails/";
  server.On({.path = details + "biblio"}, Fixture("biblio.html").SetCookie("JSESSIONID=5E1A77C0D2; Path=/"));
  Serve("POST", "/dwr/call/plaincall/jsFirstPageClippingHelper.getFirstPageClippingUrl.dwr", "dwr_clipping.txt");
  Serve("GET", "/images/clipping/EP1234567A1.png", "clipping.png", "image/png");
  Serve("GET", details + "inpadoc", "inpadoc.html");
  Serve("POST", "/dwr/call/plaincall/jsInpadocDataRetrievalHelper.getLegalData.dwr", "dwr_legal.txt");
  Serve("GET", details + "inpadocPatentFamily", "family_own.html");
  Serve("GET", details + "citedDocuments", "cited.html");
  Serve("GET", details + "citingDocuments", "citing.html");
  Serve("GET", details + "originalDocument", "viewer.html");
  Serve("GET", "/espacenetDocument.pdf", "page.pdf", "application/pdf");

  std::string out;
  // The site builds no address from a case's numbers (case add refuses such
  // a case): the case arrives with its detail page's address, as a result
  // list stores it.
  const std::string id = "{0E0E0E0E-0000-4000-8000-000000000010}";
  Exec("INSERT INTO CaseInfo (ID, SiteID, PubNO, URL, DownloadStatusID, IsDeleted) VALUES ('" + id +
       "', '10', 'EP1234567A1', '" + server.Url(details + "biblio?CC=EP&NR=1234567A1&KC=A1&FT=D") + "', '0', '0')");
  EXPECT_EQ(Run({"download", id}, out), 0) << out;

  EXPECT_EQ(Query("SELECT DownloadStatusID, COALESCE(ErrInfo, ''), Inventor, AppNO, AppDate, IntClass FROM CaseInfo "
                  "WHERE ID = '" + id + "'"),
            "8||SMITH JOHN [GB]; JONES MARY [DE]|EP20050012345|2005-06-07|A61K9/20; A61K31/00");
  EXPECT_EQ(Query("SELECT LawStatus, LawStatusBeginDate, COALESCE(Family, ''), Cited, CitedBy FROM CaseInfo "
                  "WHERE ID = '" + id + "'"),
            "Request for examination filed|2008-07-09||US4567890A\r\nEP0123456B1|EP2345678A1\r\nUS2012123456A1");
  EXPECT_EQ(Query("SELECT APicStatusID, DocStatusID, DocFStatusID FROM CaseInfo WHERE ID = '" + id + "'"), "1|1|1");

  const std::string doc = adaptertest::CommandOutput("pdfinfo '" + CaseFile(id, "Doc.pdf") + "'");
  EXPECT_NE(doc.find("Pages:           3"), std::string::npos) << doc;
  const std::string outline =
      adaptertest::CommandOutput("qpdf --json --json-key=outlines '" + CaseFile(id, "Doc.pdf") + "'");
  EXPECT_NE(outline.find("\"000003.pdf\""), std::string::npos) << outline;
  const std::string front = adaptertest::CommandOutput("pdfinfo '" + CaseFile(id, "DocFrontPage.pdf") + "'");
  EXPECT_NE(front.find("Pages:           1"), std::string::npos) << front;
  EXPECT_NE(adaptertest::CommandOutput("file '" + CaseFile(id, "AbstractPic.jpg") + "'").find("JPEG"),
            std::string::npos);

  // Both servlet calls carry the session the case page opened; the page
  // files were fetched once each.
  size_t calls = 0, pages = 0;
  for (const auto& request : server.Requests()) {
    if (request.method == "POST") {
      ++calls;
      EXPECT_NE(request.body.find("\r\nhttpSessionId=5E1A77C0D2\r\n"), std::string::npos) << request.body;
    }
    if (request.path == "/espacenetDocument.pdf") ++pages;
  }
  EXPECT_EQ(calls, 2u);
  EXPECT_EQ(pages, 3u);
}

}  // namespace
