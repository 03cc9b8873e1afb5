// brivo end to end on a base directory made as brivo init makes it: a case
// of the patent search system downloaded with its bibliographic data from
// the search system's loopback stand-in, and its document and front page
// fetched by the real EPO Open Patent Services adapter as its helper on a
// thread of its own against the loopback service.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/base_directory.h"
#include "host/commands.h"
#include "tests/adapters/base_database.h"
#include "tests/adapters/epo_ops_world.h"
#include "tests/adapters/site_rows.h"
#include "tests/support/fast_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kKeys =
    "nrdAn=200910123456.7&id=CN200910123456.720090729FM&nrdPn=CN101234567A&appSn=1A2B&pnSn=3C4D&vId=V1";

class PssDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    brivo::host::InitBaseDirectory(base);
    const auto serve = [&](const std::string& method, const std::string& path, const std::string& file) {
      pss.On({.method = method, .path = path}, testsupport::Reply::Ok(adaptertest::SiteFixture("pss", file)));
    };
    serve("POST", "/sipopublicsearch/portal/paramRewriter-paramEncode.shtml", "param_encode.json");
    serve("GET", "/sipopublicsearch/search/showAbstractInfo-viewAbstractInfo.shtml", "abstract.html");
    // The service's answers: the case's publication in its epodoc form, then
    // the record the service gives for it.
    const auto post = [&](const std::string& path, const std::string& body, const std::string& fixture) {
      ops.On({.method = "POST", .path = adaptertest::kRest + path, .body = body},
             testsupport::Reply::Ok(adaptertest::OpsAnswer(fixture), "application/xml"));
    };
    ops.On({.method = "POST", .path = "/3.2/auth/accesstoken"},
           testsupport::Reply::Ok(adaptertest::OpsAnswer("token.json"), "application/json"));
    post("number-service/publication/original/epodoc", "CN101234567A", "number_service.xml");
    post("published-data/publication/epodoc/full-cycle", "CN101234567", "full_cycle_cn_2009.xml");
    post("published-data/publication/epodoc/images", "CN101234567", "images_cn_2009.xml");
    ops.On({.method = "GET", .path = std::string(adaptertest::kRest) + "published-data/images/CN/101234567/A/fullimage"},
           testsupport::Reply::Ok(adaptertest::OpsAnswer("page.pdf"), "application/pdf"));
    Exec("UPDATE Site SET URL = '" + pss.Url("/sipopublicsearch/") + "' WHERE ID = 2");
    Exec("UPDATE Site SET URL = 'HTTP://" + ops.HostPort() + adaptertest::kRest + "', LoginPostData = '" +
         adaptertest::kOpsLogin + "' WHERE ID = 11");
  }
  void Exec(const std::string& sql) const { adaptertest::BaseExec(base, sql); }
  std::string Query(const std::string& sql) const { return adaptertest::BaseValue(base, sql); }
  int Run(const std::vector<std::string>& args, std::string& out) const {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--base", base});
    std::ostringstream o, e;
    const int code = brivo::host::RunBrivo(all, o, e);
    out = o.str() + e.str();
    return code;
  }

  testsupport::TempDir work;
  std::string base = work / "base";
  testsupport::FixtureServer pss{"pss"};
  testsupport::FixtureServer ops{"ops"};
  // Slow enough that a loaded machine does not look like a stalled engine.
  testsupport::FastClock fast{20};
  testsupport::ScopedClock scoped{fast};
};

TEST_F(PssDownloadTest, DocumentsThroughTheEpoOpsHelper) {
  std::string out;
  // A case of its result list: the site keys in its URL (case add takes a
  // case only by its application number).
  const std::string id = adaptertest::StoreListedCase(
      base, 2, {{"IPNO", "CN200910123456.7"}, {"URL", kKeys}, {"PubNO", "CN101234567A"}, {"CreatedBy", "brivo"}});
  EXPECT_EQ(Run({"download", id, "--items", "basic,doc,front"}, out), 0) << out;
  EXPECT_EQ(Query("SELECT Name || '|' || AppNO || '|' || CountryCode || '|' || DocStatusID || '|' || "
                  "DocFStatusID || '|' || DownloadStatusID FROM CaseInfo WHERE ID = '" + id + "'"),
            "一种数据传输方法|CN200910123456.7|CN|1|1|8")
      << out;
  const std::string folder = base + "/Cases/" + id + "/Download";
  EXPECT_NE(adaptertest::CommandOutput("pdfinfo '" + folder + "/Doc.pdf'").find("Pages:           3"),
            std::string::npos);
  EXPECT_NE(adaptertest::CommandOutput("pdfinfo '" + folder + "/DocFrontPage.pdf'").find("Pages:           1"),
            std::string::npos);
  // The helper logged in once and asked for the case's number in its own form.
  std::size_t tokens = 0;
  for (const auto& request : ops.Requests()) tokens += request.path == "/3.2/auth/accesstoken" ? 1 : 0;
  EXPECT_EQ(tokens, 1u);
}

}  // namespace
