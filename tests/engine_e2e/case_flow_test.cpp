// One case at a time through the real controller, workers and adapter
// threads: cached files, refused logins and pages, pause and stop orders,
// and the cut of a long error text.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bll/enums.h"
#include "platform/image/bitmap.h"
#include "platform/image/jpeg_encode.h"
#include "platform/pdf/toolkit.h"
#include "platform/text/utf16.h"
#include "tests/support/temp_dir.h"
#include "tests/engine_e2e/engine_world.h"

namespace e2e {
namespace {

constexpr int32_t kBasicAndLaw = brivo::wtDownBasicInf | brivo::wtDownLawStatus;

// Text of n CJK characters.
std::string Cjk(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += i % 2 == 0 ? "专" : "利";
  return out;
}

using CaseFlowTest = EngineWorld;

// Whole files of the case on disk, as a download leaves them.
void WriteWholeFiles(const testsupport::TempDir& base, const std::string& id, const std::vector<std::string>& names) {
  const std::string folder = base / ("Cases/" + id + "/Download/");
  std::filesystem::create_directories(folder);
  for (const std::string& name : names) {
    if (name.ends_with(".pdf")) {
      pdf::PdfToolkit toolkit;
      toolkit.NewDocument();
      toolkit.SaveToFile(folder + name);
    } else {
      img::SaveJpegFile(img::Bitmap::Create(60, 40, 3, 200), folder + name, 90);
    }
  }
}

TEST_F(CaseFlowTest, CaseServedFromCacheMakesNoRequest) {
  const std::string id = CaseId(1);
  WriteWholeFiles(base, id, {"Doc.pdf", "DocFrontPage.pdf", "AbstractPic.jpg", "Thumbnail.jpg"});
  const std::string cached = testsupport::ReadFileBytes(CaseFile(id, "Doc.pdf"));
  const CaseList cases{{id, kUsSite}};
  Start(cases, brivo::wtDownDoc | brivo::wtDownDocFrontPage | brivo::wtDownAbstractPic);
  ASSERT_TRUE(PumpUntilEnded(cases));

  EXPECT_EQ(site.RequestCount(), 0u);
  EXPECT_EQ(Column(id,
                   "DownloadStatusID || '|' || DocStatusID || '|' || "
                   "DocFStatusID || '|' || APicStatusID"),
            "8|1|1|1");
  EXPECT_EQ(Column(id, "IFNULL(ErrInfo, '')"), "");
  EXPECT_EQ(testsupport::ReadFileBytes(CaseFile(id, "Doc.pdf")), cached);
  EXPECT_EQ(host->Updates(id), 2);  // handed out, ended
}

TEST_F(CaseFlowTest, ACachedDocumentIsNotFetchedAgainWhileOtherItemsRun) {
  const std::string id = CaseId(1);
  WriteWholeFiles(base, id, {"Doc.pdf"});
  const std::string cached = testsupport::ReadFileBytes(CaseFile(id, "Doc.pdf"));
  const CaseList cases{{id, kUsSite}};
  Start(cases, brivo::wtDownBasicInf | brivo::wtDownDoc);
  ASSERT_TRUE(PumpUntilEnded(cases));

  std::vector<std::string> paths;
  for (const auto& r : site.Requests()) paths.push_back(r.path);
  EXPECT_EQ(paths, std::vector<std::string>{"/base"});
  EXPECT_EQ(testsupport::ReadFileBytes(CaseFile(id, "Doc.pdf")), cached);
  EXPECT_EQ(Column(id, "DownloadStatusID || '|' || DocStatusID || '|' || Name"), "8|1|Title " + RouteKey(id));
}

// A document found on disk that the checker refuses (cut by a full disk,
// or no PDF at all) does not count: it is fetched again, and the case ends
// with the whole file.
TEST_F(CaseFlowTest, ADamagedCachedDocumentIsFetchedAgain) {
  testsupport::TempDir served;
  WriteWholeFiles(served, "x", {"Doc.pdf"});
  const std::string whole = testsupport::ReadFileBytes(served / "Cases/x/Download/Doc.pdf");
  site.On({"GET", "/doc"}, testsupport::Reply::Ok(whole, "application/pdf"));
  const struct {
    const char* name;
    std::string bytes;
  } rows[] = {{"cut", whole.substr(0, whole.size() / 2)}, {"empty", ""}, {"no PDF", "cached"}};
  CaseList cases;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    cases.push_back({CaseId(static_cast<int>(i) + 1), kUsSite});
    base.Write("Cases/" + cases.back().first + "/Download/Doc.pdf", rows[i].bytes);
  }
  Start(cases, brivo::wtDownDoc);
  ASSERT_TRUE(PumpUntilEnded(cases));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    const std::string& id = cases[i].first;
    int fetched = 0;
    for (const auto& r : site.Requests()) fetched += r.path == "/doc" && r.query == "id=" + RouteKey(id) ? 1 : 0;
    EXPECT_EQ(fetched, 1);
    EXPECT_EQ(testsupport::ReadFileBytes(CaseFile(id, "Doc.pdf")), whole);
    EXPECT_EQ(Column(id, "DownloadStatusID || '|' || DocStatusID"), "8|1");
  }
}

TEST_F(CaseFlowTest, EveryItemRunsInTheWorkOrder) {
  const std::string id = CaseId(1);
  CaseScript fetching;
  fetching.fetch = {{brivo::wtDownBasicInf, "/basic"},
                    {brivo::wtDownLawStatus, "/law"},
                    {brivo::wtDownFamily, "/family"},
                    {brivo::wtDownCited, "/cited"},
                    {brivo::wtDownAbstractPic, "/picture"}};
  for (const auto& [bit, path] : fetching.fetch) {
    site.On({"GET", path}, testsupport::Reply::Ok("<html><head><title>Title " + path + "</title></head></html>"));
  }
  script.SetCase(id, fetching);
  const int32_t every = brivo::wtDownAbstractPic | brivo::wtDownDocFrontPage | brivo::wtDownDoc | brivo::wtDownCited |
                        brivo::wtDownFamily | brivo::wtDownLawStatus | brivo::wtDownBasicInf;
  const CaseList cases{{id, kUsSite}};
  Start(cases, every);
  ASSERT_TRUE(PumpUntilEnded(cases));

  std::vector<std::string> paths;
  for (const auto& r : site.Requests()) paths.push_back(r.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/base", "/basic", "/law", "/family", "/cited", "/doc", "/front",
                                             "/picture"}));
  EXPECT_EQ(script.Runs(id), std::vector<int32_t>{every});
  EXPECT_EQ(Column(id, "DownloadStatusID"), "8");
}

// The case's last save is the user's: it keeps who changed the case last.
TEST_F(CaseFlowTest, TheFinalSaveKeepsWhoChangedTheCase) {
  const std::string id = CaseId(1);
  const CaseList cases{{id, kUsSite}};
  Start(cases, brivo::wtDownBasicInf);
  ASSERT_TRUE(PumpUntil([&] { return Column(id, "DownloadStatusID") == "8"; }));
  ASSERT_TRUE(PumpUntilEnded(cases));
  EXPECT_EQ(Column(id, "Name || '|' || IFNULL(CreatedBy, 'NULL') || '|' || IFNULL(ModifiedBy, 'NULL')"),
            "Title " + RouteKey(id) + "|tester|tester");
}

TEST_F(CaseFlowTest, RefusedLoginOrBasePageEndsTheCaseAsError) {
  site.On({"GET", "/login"}, testsupport::Reply::WithStatus(403, "Forbidden"));
  Exec("UPDATE Site SET LoginURL = '" + site.Url("/login") + "' WHERE ID = 70");
  const std::string refusedLogin = CaseId(1), refusedPage = CaseId(2), unanswered = CaseId(3), missing = CaseId(4);
  site.On({"GET", "/base", "id=" + RouteKey(refusedPage)}, testsupport::Reply::WithStatus(503, "Service Unavailable"));
  site.On({"GET", "/base", "id=" + RouteKey(unanswered)}, testsupport::Reply::Failing(testsupport::Fault::kCloseBeforeReply));
  site.On({"GET", "/base", "id=" + RouteKey(missing)}, testsupport::Reply::WithStatus(404, "Not Found"));
  struct Row {
    std::string id;
    std::string errInfo;  // the whole text; for a request never answered, how it starts
    bool basePageAsked;
  };
  // A request never answered has no status: the transport's reason stands in
  // its place, the words of the network library after it, then the address
  // and where to look. A page not found names the address that answered.
  const std::string address = "http://" + site.HostPort() + "/base?id=";
  const std::vector<Row> rows{
      {refusedLogin, Text("Err_LoginServer") + "Status:403;statusText:Forbidden", false},
      {refusedPage, Text("Err_DownBasicPage") + "Status:503;statusText:Service Unavailable\r\n", true},
      {unanswered, Text("Err_DownBasicPage") + "The connection with the server was terminated abnormally (", true},
      {missing, Text("Err_DownBasicPage") + "Status:404;statusText:Not Found;Url:" + address + RouteKey(missing) + "\r\n",
       true},
  };
  const CaseList cases{{refusedLogin, kKrSite}, {refusedPage, kUsSite}, {unanswered, kUsSite}, {missing, kUsSite}};
  Start(cases, kBasicAndLaw);
  ASSERT_TRUE(PumpUntilEnded(cases));

  const auto requests = site.Requests();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    EXPECT_EQ(Column(row.id, "DownloadStatusID"), "3");
    const std::string errInfo = Column(row.id, "ErrInfo");
    if (row.id == unanswered) {
      EXPECT_EQ(errInfo.substr(0, row.errInfo.size()), row.errInfo);
      EXPECT_EQ(errInfo.find("Status:"), std::string::npos) << errInfo;
      EXPECT_NE(errInfo.find("); address: " + address + RouteKey(row.id) +
                             "; check the network connection, the proxy (--proxy HOST:PORT) and the site's address "
                             "(brivo site show " + std::to_string(kUsSite) + ")\r\n"),
                std::string::npos)
          << errInfo;
    } else {
      EXPECT_EQ(errInfo, row.errInfo);
    }
    EXPECT_EQ(Column(row.id, "Name || '|' || IFNULL(LawStatus, 'NULL')"),
              "Case|NULL");  // no work item ran
    bool asked = false;
    for (const auto& r : requests) asked = asked || (r.path == "/base" && r.query == "id=" + RouteKey(row.id));
    EXPECT_EQ(asked, row.basePageAsked);
    EXPECT_EQ(script.Runs(row.id), std::vector<int32_t>{0});
    EXPECT_EQ(host->Updates(row.id), 2);
  }
}

// A pause answered before the second item, and a stop answered to the
// document's progress report: both cases run at once on their own sites.
TEST_F(CaseFlowTest, PauseAndStopOrdersAnswerTheNextStatusReport) {
  const std::string paused = CaseId(1), stopped = CaseId(2);
  script.Hold(paused, brivo::wtDownBasicInf);  // inside the first item
  script.Hold(stopped, brivo::wtDownDoc);
  CaseScript withProgress;
  withProgress.progress[brivo::wtDownDoc] = "50%";
  script.SetCase(stopped, withProgress);
  const CaseList cases{{paused, kUsSite}, {stopped, kKrSite}};
  Start({cases[0]}, kBasicAndLaw);
  Start({cases[1]}, brivo::wtDownBasicInf | brivo::wtDownDoc);
  ASSERT_TRUE(PumpUntil(
      [&] { return script.Arrived(paused, brivo::wtDownBasicInf) && script.Arrived(stopped, brivo::wtDownDoc); }));
  auto dic = com::Dictionary::Create();
  dic->Add(com::Variant(paused), com::Variant(kUsSite));
  controller->PauseDownload(dic);
  dic = com::Dictionary::Create();
  dic->Add(com::Variant(stopped), com::Variant(kKrSite));
  controller->FinishDownload(dic);
  script.Release(paused, brivo::wtDownBasicInf);
  script.Release(stopped, brivo::wtDownDoc);
  ASSERT_TRUE(PumpUntilEnded(cases));

  // The paused case: its first item done and saved, the second not run.
  EXPECT_EQ(Column(paused,
                   "DownloadStatusID || '|' || Name || '|' || "
                   "IFNULL(LawStatus, 'NULL')"),
            "1|Title " + RouteKey(paused) + "|NULL");
  EXPECT_EQ(script.Runs(paused), std::vector<int32_t>{brivo::wtDownBasicInf});
  // The stopped case: finished with the document undone and never asked for.
  EXPECT_EQ(Column(stopped, "DownloadStatusID || '|' || IFNULL(DocStatusID, 'NULL')"), "8|NULL");
  EXPECT_EQ(script.Runs(stopped), std::vector<int32_t>{brivo::wtDownBasicInf});
  EXPECT_FALSE(std::filesystem::exists(CaseFile(stopped, "Doc.pdf")));
  for (const auto& r : site.Requests()) EXPECT_NE(r.path, "/doc");
  // The reports the orders answered never reached the host.
  const auto& pausedStatuses = host->statuses[paused];
  EXPECT_NE(std::find(pausedStatuses.begin(), pausedStatuses.end(), Text("WN_DownBasicInf")), pausedStatuses.end());
  EXPECT_EQ(std::find(pausedStatuses.begin(), pausedStatuses.end(), Text("WN_DownLawStatus")), pausedStatuses.end());
  const auto& stoppedStatuses = host->statuses[stopped];
  EXPECT_EQ(std::find(stoppedStatuses.begin(), stoppedStatuses.end(), "50%"), stoppedStatuses.end());
  // Orders write the status themselves: no ending UpdateIP.
  EXPECT_EQ(host->Updates(paused), 1);
  EXPECT_EQ(host->Updates(stopped), 1);
}

TEST_F(CaseFlowTest, LongCjkErrInfoOfAProxiedCaseIsCutInUtf16Units) {
  // The site's own proxy list names a second loopback server, which serves
  // the same pages.
  testsupport::FixtureServer proxy("proxy");
  proxy.OnHandler({"GET", "/base"}, [](const testsupport::RecordedRequest&) {
    return testsupport::Reply::Ok("<html><head><title>Title via proxy</title></head></html>");
  });
  Exec("UPDATE Site SET NoUseGlobalProxy = '1', Proxy = '" + proxy.HostPort() + "' WHERE ID = 70");
  const std::string id = CaseId(1);
  CaseScript failing;
  failing.raise[brivo::wtDownBasicInf] = Cjk(600);
  script.SetCase(id, failing);
  const CaseList cases{{id, kKrSite}};
  Start(cases, brivo::wtDownBasicInf);
  ASSERT_TRUE(PumpUntilEnded(cases));

  const std::string full = Text("WN_DownBasicInf") + ":" + Cjk(600) + "\r\n";
  const std::string expected = text::Left(full, 450) + "\r\nProxy:127.0.0.1:" + std::to_string(proxy.Port()) + "\r\n";
  const std::string errInfo = Column(id, "ErrInfo");
  EXPECT_EQ(errInfo, expected);
  EXPECT_LE(text::Utf16Length(errInfo), 500u);
  EXPECT_EQ(Column(id, "DownloadStatusID"), "3");
}

}  // namespace
}  // namespace e2e
