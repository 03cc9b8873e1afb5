// brivo end to end on a base directory made as brivo init makes it, with
// the Chinese office on the loopback server: an invention added by its
// application number and downloaded whole (bibliography, legal status,
// document, front page and abstract picture).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/adapters/download_world.h"

namespace {

class SipoDownloadTest : public adaptertest::DownloadWorld {
 protected:
  void Serve(const std::string& path, const std::string& file, const std::string& type = "text/html",
             const std::string& method = "GET") {
    server.On({.method = method, .path = path}, Fixture("sipo", file, type));
  }
};

TEST_F(SipoDownloadTest, InventionCase) {
  Exec("UPDATE SystemConfig SET Value = '" + server.Url("") +
       "' WHERE NameE IN ('SIPOSearchServer', 'SIPOLawStatusServer', 'SIPOImageServer')");
  Serve("/sipo/zljs/hyjs-yx-new.jsp", "invention.html");
  Serve("/sipo/zljs/FlztResult.jsp", "law_status.html", "text/html", "POST");
  const std::string tif = "/fm/2009/20090916/200910123456.7/";
  Serve(tif + "000001.tif", "front_000001.tif", "image/tiff");
  Serve(tif + "000002.tif", "front_000002.tif", "image/tiff");
  Serve("/fm/2011/20110105/200910123456.7/101234567B.PDF", "grant.pdf", "application/pdf");
  std::string out;
  ASSERT_EQ(Run({"case", "add", "--site", "1", "--app", "CN200910123456.7"}, out), 0) << out;
  const std::string id = Query("SELECT ID FROM CaseInfo WHERE SiteID = '1'");
  EXPECT_EQ(Run({"download", id, "--items", "basic,legal,doc,front,picture"}, out), 0) << out;
  EXPECT_EQ(Query("SELECT AppNO, Name, PubNO, CaseTypeID, CountryCode, IntPubNO, LawStatus, LawStatusBeginDate, "
                  "DocStatusID, DocFStatusID, APicStatusID, DownloadStatusID FROM CaseInfo WHERE ID = '" +
                  id + "'"),
            "200910123456.7|一种铰链装置|CN101234567A|2|CN|WO2009/113456|授权|2011-01-05|1|1|1|8");
  EXPECT_EQ(Query("SELECT IPNO FROM CaseInfo WHERE ID = '" + id + "'"), "CN200910123456.7");

  const std::string doc = CaseFile(id, "Doc.pdf");
  EXPECT_NE(adaptertest::CommandOutput("pdfinfo '" + doc + "'").find("Pages:           4"), std::string::npos);
  EXPECT_EQ(adaptertest::CommandOutput("qpdf --check '" + doc + "'").find("ERROR"), std::string::npos);
  const std::string outline = adaptertest::CommandOutput("qpdf --json --json-key=outlines '" + doc + "'");
  for (const char* title : {"发明专利申请公开说明书_1.tif", "发明专利申请公开说明书_2.tif", "发明专利说明书_1.pdf"})
    EXPECT_NE(outline.find(title), std::string::npos) << outline;
  EXPECT_NE(adaptertest::CommandOutput("pdfinfo '" + CaseFile(id, "DocFrontPage.pdf") + "'").find("Pages:           2"),
            std::string::npos);
  for (const char* file : {"AbstractPic.jpg", "Thumbnail.jpg"})
    EXPECT_TRUE(std::filesystem::is_regular_file(CaseFile(id, file))) << file;
  // Each page file was fetched once: the front page and the picture reuse them.
  std::size_t pageRequests = 0;
  for (const auto& request : server.Requests())
    if (request.path.starts_with("/fm/")) ++pageRequests;
  EXPECT_EQ(pageRequests, 3u);
}

}  // namespace
