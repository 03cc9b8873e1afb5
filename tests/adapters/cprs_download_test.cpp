// brivo end to end on a base directory made as brivo init makes it, with the
// CPRS retrieval system on the loopback server: a case added by its
// application number is found by the lookup, and every item is downloaded.

#include <gtest/gtest.h>

#include <string>

#include "tests/adapters/download_world.h"

namespace {

class CprsDownloadTest : public adaptertest::DownloadWorld {
 protected:
  // The reply type defaults to HTML; JSON, XML, PDF and JPEG answers pass their own.
  void Serve(const std::string& method, const std::string& path, const std::string& file,
             const std::string& type = "text/html") {
    server.On({.method = method, .path = path}, Fixture("cprs", file, type));
  }
};

TEST_F(CprsDownloadTest, CaseFoundByItsNumberAndDownloaded) {
  // The case is added with --site 7, so this row's addresses must point at the loopback server
  // before the first command runs.
  Exec("UPDATE Site SET URL = '" + server.Url("/Search/cnTableSearch.html") + "', PageURL = '" +
       server.Url("/Search/CN/Detail.aspx") + "' WHERE ID = 7");
  const std::string json = "application/json; charset=utf-8";
  Serve("GET", "/Search/cnTableSearch.html", "bare.html");
  Serve("POST", "/Search/cnTableSearch.aspx/tableSearch", "table_search.json", json);
  Serve("POST", "/Search/CN/PatentGeneralList.aspx/GetXmlResult", "result_list.json", json);
  Serve("GET", "/Search/CN/Detail.aspx", "detail.html");
  Serve("POST", "/Search/CN/getXmlText.aspx/getCName", "city.json", json);
  Serve("POST", "/Search/CN/getXmlText.aspx/getAName", "agency.json", json);
  Serve("GET", "/Search/CN/getXmlText.aspx", "claims.xml", "text/xml");
  Serve("GET", "/Search/Comm/LegalStatus.aspx", "legal.html");
  Serve("GET", "/Search/CN/TongZhu.aspx", "family_page.html");
  Serve("POST", "/Search/DOCDB/getDetail.aspx/GetFeeds", "family.json", json);
  Serve("GET", "/Search/Docdb/GetBns.aspx", "documents.html");
  Serve("GET", "/pdf/CN200810012345X1_A.pdf", "description.pdf", "application/pdf");
  Serve("GET", "/pdf/CN200810012345X1_B.pdf", "claims.pdf", "application/pdf");
  Serve("GET", "/Search/comm/getzhaiyao.aspx", "abstract.html");
  Serve("GET", "/Search/CN/images/abs_CN200810012345X1.jpg", "abstract.jpg", "image/jpeg");

  std::string out;
  // ASSERT, since without a stored case there is no ID to download.
  ASSERT_EQ(Run({"case", "add", "--site", "7", "--app", "200810012345"}, out), 0) << out;
  const std::string id = Query("SELECT ID FROM CaseInfo WHERE SiteID = '7'");
  EXPECT_EQ(Run({"download", id}, out), 0) << out;
  // The lookup asked for the application number the case was added by.
  std::string lookup;
  // Keeps the body of the last matching request, and stays empty if the lookup was never made,
  // which fails the check below.
  for (const auto& request : server.Requests()) {
    if (request.path == "/Search/cnTableSearch.aspx/tableSearch") lookup = request.body;
  }
  // %2F is the encoded slash, so the search text is (200810012345/AN).
  EXPECT_NE(lookup.find("(200810012345%2FAN)"), std::string::npos) << lookup;
  // In SQL, || with a NULL operand gives NULL, so a single unset column spoils the whole text and
  // fails the comparison. The blank after 授权 belongs to the stored status, and the date is stored
  // with hyphens.
  EXPECT_EQ(Query("SELECT URL || '|' || AppNO || '|' || Name || '|' || CaseTypeID || '|' || CountryCode || '|' || "
                  "CityCode || '|' || LawStatus || '|' || LawStatusBeginDate FROM CaseInfo WHERE ID = '" + id + "'"),
            "?id=200810012345&idk=CN200810012345X1&t=c|200810012345|一种铰链式连接装置|2|CN|北京市|授权 |2010-06-02");
  EXPECT_EQ(Query("SELECT Family FROM CaseInfo WHERE ID = '" + id + "'"), "US20080123456\r\nEP08012345");
  // One digit each for the documents, the front page and the abstract picture: three times "1",
  // all done.
  EXPECT_EQ(Query("SELECT DocStatusID || DocFStatusID || APicStatusID FROM CaseInfo WHERE ID = '" + id + "'"), "111");
  // Claim 3 must begin on a line of its own, after a CR LF.
  EXPECT_NE(Query("SELECT Claims FROM CaseInfo WHERE ID = '" + id + "'").find("\r\n3.根据权利要求2"), std::string::npos);
  EXPECT_NE(adaptertest::CommandOutput("pdfinfo '" + CaseFile(id, "Doc.pdf") + "'").find("Pages:           2"),
            std::string::npos);
  EXPECT_NE(adaptertest::CommandOutput("qpdf --json --json-key=outlines '" + CaseFile(id, "Doc.pdf") + "'")
                .find("发明专利说明书.pdf"),
            std::string::npos);
  // Page 1 of each of the two documents, so also 2 pages.
  EXPECT_NE(adaptertest::CommandOutput("pdfinfo '" + CaseFile(id, "DocFrontPage.pdf") + "'").find("Pages:           2"),
            std::string::npos);
  // The file command judges by content, so an error page saved under the .jpg name would not pass.
  EXPECT_NE(adaptertest::CommandOutput("file '" + CaseFile(id, "AbstractPic.jpg") + "'").find("JPEG"),
            std::string::npos);
  // The PDF documents were fetched once: the front page took the pages the full download registered.
  int pdfRequests = 0;
  // rfind with position 0 tests for a prefix, and each match adds 1. Fetching both PDFs again for
  // the front page would make the total 4.
  for (const auto& request : server.Requests()) pdfRequests += request.path.rfind("/pdf/", 0) == 0;
  EXPECT_EQ(pdfRequests, 2);
}

}  // namespace
