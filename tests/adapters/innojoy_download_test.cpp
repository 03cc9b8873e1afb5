// brivo end to end with InnoJoy on the loopback server: a case added by its
// application number, its address made by the adapter, then every item
// downloaded through the site's actions, the document and its front page
// from the download page, and the picture the record names.

#include <gtest/gtest.h>

#include <string>

#include "tests/adapters/download_world.h"

namespace {

class InnojoyDownloadTest : public adaptertest::DownloadWorld {
 protected:
  // The interface page's answer to one action.
  void ServeAction(const std::string& action, const std::string& file) {
    const std::string named = "\"Action\":\"" + action + "\"";
    server.On({.method = "POST",
               .path = "/client/interface.aspx",
               .when = [named](const testsupport::RecordedRequest& r) { return r.body.find(named) != std::string::npos; }},
              Fixture("innojoy", file, "text/plain; charset=utf-8").Gzip());
  }
};

TEST_F(InnojoyDownloadTest, WholeCase) {
  Exec("UPDATE Site SET URL = '" + server.Url("/") + "' WHERE ID = 252");
  for (const auto& [action, file] : {std::pair{"Search", "search.json"}, {"loadFullText", "fulltext.json"},
                                     {"loadLegal", "legal.json"}, {"loadFamily", "family.json"},
                                     {"DownloadPatent", "download.json"}})
    ServeAction(action, file);
  server.On({.path = "/client/CrossDomain.aspx"}, Fixture("innojoy", "relation.json"));
  server.On({.path = "/Client/Download.aspx"}, Fixture("innojoy", "document.pdf", "application/pdf"));
  server.On({.path = "/images/abst/CN102345678A.jpg"}, Fixture("innojoy", "abstract.jpg", "image/jpeg"));

  std::string out;
  ASSERT_EQ(Run({"case", "add", "--site", "252", "--app", "CN201010123456.7"}, out), 0) << out;
  const std::string id = Query("SELECT ID FROM CaseInfo WHERE SiteID = '252'");
  Exec("UPDATE CaseInfo SET IPNO = '' WHERE ID = '" + id + "'");  // the adapter makes its address
  EXPECT_EQ(Run({"download", id}, out), 0) << out;
  // The search asked for the application number the case was added by.
  std::string search;
  for (const auto& request : server.Requests()) {
    if (request.body.find("\"Action\":\"Search\"") != std::string::npos) search = request.body;
  }
  EXPECT_NE(search.find("CN201010123456.7"), std::string::npos) << search;

  EXPECT_EQ(Query("SELECT DownloadStatusID, COALESCE(ErrInfo, ''), IPNO, URL, Name, PubNO, CaseTypeID, CountryCode "
                  "FROM CaseInfo WHERE ID = '" + id + "'"),
            "8||CN201010123456.7&fmzl|dn=CN201010123456.7&db=fmzl|一种铰链装置|CN102345678A|2|CN");
  EXPECT_EQ(Query("SELECT LawStatus, LawStatusBeginDate, Cited, Claims FROM CaseInfo WHERE ID = '" + id + "'"),
            "授权|2012-05-09|US5555555A\r\nJP2001234567A\r\n|1.一种铰链装置，其特征在于包括转轴。");
  EXPECT_EQ(Query("SELECT APicStatusID, DocStatusID, DocFStatusID FROM CaseInfo WHERE ID = '" + id + "'"), "1|1|1");
  EXPECT_NE(adaptertest::CommandOutput("pdfinfo '" + CaseFile(id, "Doc.pdf") + "'").find("Pages:           1"),
            std::string::npos);
  const std::string outline =
      adaptertest::CommandOutput("qpdf --json --json-key=outlines '" + CaseFile(id, "DocFrontPage.pdf") + "'");
  EXPECT_NE(outline.find("\"000001.pdf\""), std::string::npos) << outline;
  EXPECT_NE(adaptertest::CommandOutput("file '" + CaseFile(id, "Thumbnail.jpg") + "'").find("JPEG"),
            std::string::npos);
}

}  // namespace
