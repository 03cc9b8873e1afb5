#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/controller/site_server.h"
#include "engine/runtime/fetch.h"
#include "platform/apartment/proxy.h"
#include "platform/apartment/scoped_apartment.h"
#include "tests/engine_io/runtime_fixture.h"

namespace {

using runtimetest::CountOf;
using testsupport::Fault;
using testsupport::Match;
using testsupport::Reply;

class FetchRetryTest : public runtimetest::RuntimeTest {};

Reply ResetAfterHalf() {
  Reply r = Reply::Failing(Fault::kResetMidBody);
  r.body = std::string(2000, 'a');
  return r;
}

TEST_F(FetchRetryTest, GetHtmlPageRetriesByTheRules) {
  struct Case {
    const char* name;
    std::vector<Reply> replies;
    bool result;
    size_t sends;
  };
  const std::vector<Case> cases = {
      {"ok at once", {Reply::Ok("<p>x</p>")}, true, 1},
      {"always 500", {Reply::WithStatus(500, "Server Error", "oops")}, false, 4},
      {"404 with a body", {Reply::WithStatus(404, "Not Found", "gone")}, false, 1},
      {"403 with a body", {Reply::WithStatus(403, "Forbidden", "no")}, false, 1},
      {"404 without a body", {Reply::WithStatus(404, "Not Found", "")}, false, 4},
      {"empty 200", {Reply::Ok("")}, false, 4},
      {"closed, then ok", {Reply::Failing(Fault::kCloseBeforeReply), Reply::Ok("<p>x</p>")}, true, 2},
      {"reset mid-body, then ok", {ResetAfterHalf(), Reply::Ok("fine")}, true, 2},
      {"closed every time", {Reply::Failing(Fault::kCloseBeforeReply)}, false, 4},
      {"500 twice, then ok", {Reply::WithStatus(500, "E", "e"), Reply::WithStatus(502, "E", "e"), Reply::Ok("y")},
       true, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::FixtureServer site;
    site.OnSequence(Match{"GET", "/p"}, c.replies);
    const long long before = PausedMs();
    EXPECT_EQ(brivo::modCommon::GetHtmlPage(site.Url("/p"), "GET", "", "", false, nullptr, false), c.result);
    EXPECT_EQ(site.RequestCount(), c.sends);
    EXPECT_EQ(PausedMs() - before, 5000LL * static_cast<long long>(c.sends - 1));
  }
  EXPECT_EQ(ErrInfo(), "") << "page fetches never write the case's error text";
}

// The status reports of a case, as the progress line shows them.
class StatusRecorder : public brivo::clsReportTarget {
 public:
  std::string TypeName() const override { return "clsWorkerController"; }
  void Report(int32_t, const std::string&, int32_t, int32_t& lngWorkType, const std::string& strStatus) override {
    if (lngWorkType == brivo::wtReportStatus) statuses.push_back(strStatus);
  }
  std::vector<std::string> statuses;
};

// A server that never answers costs the whole time-out on every try: the
// progress line names the host, the time-out and each try that follows.
TEST_F(FetchRetryTest, EachTryAtASilentServerIsReported) {
  apt::ScopedApartment apartment;
  auto recorder = std::make_shared<StatusRecorder>();
  state().g_Controller = apt::Proxy::Of(recorder);
  state().g_lngConnectTimeout = 200;
  state().g_lngReceiveTimeout = 300;
  const auto gate = std::make_shared<testsupport::Gate>();
  server.On(Match{"GET", "/silent"}, Reply::Ok("late").WaitFor(gate));
  const std::string host = "127.0.0.1:" + std::to_string(server.Port());
  const std::vector<std::string> expected = {"no answer from " + host + " after 0.3 s, try 2 of 4",
                                             "no answer from " + host + " after 0.3 s, try 3 of 4",
                                             "no answer from " + host + " after 0.3 s, try 4 of 4"};
  EXPECT_FALSE(brivo::modCommon::GetHtmlPage(server.Url("/silent"), "GET", "", "", false, nullptr, false));
  EXPECT_EQ(recorder->statuses, expected);
  EXPECT_EQ(PausedMs(), 15000) << "the pauses between tries run on the injected clock";

  recorder->statuses.clear();
  EXPECT_FALSE(brivo::modCommon::GetPageData(brivo::wtDownDoc, server.Url("/silent"), dir / "a.pdf", "GET", "",
                                             nullptr, nullptr));
  EXPECT_EQ(recorder->statuses, expected);
  gate->Open();

  // Other failures are retried without such a line.
  recorder->statuses.clear();
  server.On(Match{"GET", "/error"}, Reply::WithStatus(500, "Server Error", "x"));
  EXPECT_FALSE(brivo::modCommon::GetHtmlPage(server.Url("/error"), "GET", "", "", false, nullptr, false));
  EXPECT_TRUE(recorder->statuses.empty());
  state().g_Controller = {};
}

// A document that trickles in a few bytes at a time, each pause shorter
// than the receive time-out: each send ends at the reply's bound, about
// its receive time-out, as a failed transfer tried again; the case's text
// names the bound, and no file is written.
TEST_F(FetchRetryTest, ATrickledDocumentFailsAtItsBound) {
  state().g_lngReceiveTimeout = 400;
  server.On(Match{"GET", "/trickled.pdf"},
            Reply::Ok("%PDF-1.4\n" + std::string(100000, ' '), "application/pdf").Trickled(10, std::chrono::milliseconds(50)));
  const std::string file = dir / "trickled.pdf";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(brivo::modCommon::GetPageData(brivo::wtDownDoc, server.Url("/trickled.pdf"), file, "GET", "",
                                             nullptr, nullptr));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(server.RequestCount(), 4u);
  EXPECT_LT(took, std::chrono::seconds(6)) << "each send ends near its receive time-out";
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_NE(ErrInfo().find("the reply was slower than its bound of the receive time-out (0.4 s) for each 64 KiB"),
            std::string::npos)
      << ErrInfo();
}

TEST_F(FetchRetryTest, ARefusedConnectionIsNotRetried) {
  std::string url;
  {
    testsupport::FixtureServer gone;
    url = gone.Url("/p");
  }
  EXPECT_FALSE(brivo::modCommon::GetHtmlPage(url, "GET", "", "", false, nullptr, false));
  EXPECT_EQ(PausedMs(), 0);
  const std::string log = Log();
  EXPECT_NE(log.find("errTime:0;Url:" + url), std::string::npos);
  EXPECT_NE(log.find(";lngErrNumber:"), std::string::npos);
  EXPECT_NE(log.find(";IPID:case-1;"), std::string::npos);
}

TEST_F(FetchRetryTest, FinalLinesNameTheFailure) {
  server.On(Match{"POST", "/s"}, Reply::WithStatus(500, "Server Error", "oops"));
  server.On(Match{"GET", "/e"}, Reply::Ok(""));
  EXPECT_FALSE(brivo::modCommon::GetHtmlPage(server.Url("/s"), "POST", "user=a&password=secret", "", false, nullptr,
                                             false));
  EXPECT_FALSE(brivo::modCommon::GetHtmlPage(server.Url("/e"), "GET", "", "", false, nullptr, false));
  const std::string log = Log();
  EXPECT_EQ(CountOf(log, ";Status:500;statusText:Server Error;IPID:case-1;"), 1u);
  EXPECT_NE(log.find(";modCommon:GetHtmlPage:[page]" + server.Url("/s")), std::string::npos);
  EXPECT_EQ(CountOf(log, "responseBody's size is 0"), 4u);
  EXPECT_NE(log.find(";[zero];IPID:case-1;"), std::string::npos);
  EXPECT_EQ(log.find("secret"), std::string::npos) << "request bodies stay out of the log";
}

TEST_F(FetchRetryTest, GetPageDataRecordsEachFailureOnce) {
  struct Case {
    const char* name;
    Reply reply;
    const char* file;
    size_t sends;
    std::string errInfo;  // after the URL
    std::chrono::milliseconds attemptTakes;
  };
  using namespace std::chrono_literals;
  const Reply htmlPage = Reply::Ok("<HTML><body>" + std::string(2900, 'x') + "</body></html>");
  const std::vector<Case> cases = {
      {"status 500", Reply::WithStatus(500, "Server Error", "x"), "a.pdf", 4, "[send]Status:500;statusText:Server Error",
       0ms},
      {"status 404", Reply::WithStatus(404, "Not Found", "x"), "a.pdf", 1, "[send]Status:404;statusText:Not Found",
       0ms},
      {"empty body", Reply::Ok(""), "a.pdf", 4, "[zero]", 0ms},
      {"html page", htmlPage, "a.pdf", 25, "[return]<html>", 0ms},  // an error page: retried for 120 s
      // Slow attempts pass the 120 s early; the first three retries still go.
      {"html page, 60 s an attempt", htmlPage, "a.pdf", 4, "[return]<html>", 60000ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::FixtureServer site;
    site.OnHandler(Match{"GET", "/f"}, [&](const testsupport::RecordedRequest&) {
      clock.Advance(c.attemptTakes);
      return c.reply;
    });
    state().g_CaseInfo->SetErrInfo("");
    const std::string file = dir / c.file;
    EXPECT_FALSE(brivo::modCommon::GetPageData(brivo::wtDownDoc, site.Url("/f"), file, "GET", "", nullptr, nullptr));
    EXPECT_EQ(site.RequestCount(), c.sends);
    EXPECT_EQ(ErrInfo(), "[doc]:Url:" + site.Url("/f") + c.errInfo + "\r\n");
    EXPECT_EQ(testsupport::ReadFileBytes(file), "");
  }
}

TEST_F(FetchRetryTest, GetPageDataWritesNothingForAnUnrequestedWork) {
  server.On(Match{"GET", "/f"}, Reply::WithStatus(404, "Not Found", "x"));
  EXPECT_FALSE(brivo::modCommon::GetPageData(brivo::wtDownAbstractPic, server.Url("/f"), dir / "a.jpg", "GET", "",
                                             nullptr, nullptr));
  EXPECT_EQ(ErrInfo(), "");
}

TEST_F(FetchRetryTest, ErrorWordsAreRetriedForUpTo120Seconds) {
  auto words = com::Dictionary::Create();
  words->Add(com::Variant("Access Denied"), com::Variant(0));
  words->Add(com::Variant("busy"), com::Variant(0));
  server.On(Match{"GET", "/f"}, Reply::Ok("server BUSY " + std::string(5000, 'z'), "application/pdf"));
  EXPECT_FALSE(brivo::modCommon::GetPageData(brivo::wtDownDoc, server.Url("/f"), dir / "a.pdf", "GET", "", nullptr,
                                             words.get()));
  // Attempts every 5 s from 0 s; the one at 120 s is the last.
  EXPECT_EQ(server.RequestCount(), 25u);
  EXPECT_EQ(PausedMs(), 120000);
  EXPECT_EQ(ErrInfo(), "[doc]:Url:" + server.Url("/f") + "[return]busy\r\n");
  EXPECT_NE(Log().find("strErrWord:busy"), std::string::npos);
}

TEST_F(FetchRetryTest, ErrorTestsStopAtTheirSizes) {
  auto words = com::Dictionary::Create();
  words->Add(com::Variant("denied"), com::Variant(0));
  struct Case {
    const char* name;
    std::string body;
    const com::Dictionary* dic;
  };
  const std::vector<Case> cases = {
      {"page of 4096 bytes", "<html>" + std::string(4096 - 13, 'x') + "</html>", nullptr},
      {"word in 10240 bytes", "denied" + std::string(10240 - 6, 'x'), words.get()},
      {"no word in a small body", std::string(100, 'x'), words.get()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::FixtureServer site;
    site.On(Match{"GET", "/f"}, Reply::Ok(c.body, "application/octet-stream"));
    const std::string file = dir / "ok.bin";
    EXPECT_TRUE(brivo::modCommon::GetPageData(brivo::wtDownDoc, site.Url("/f"), file, "GET", "", nullptr, c.dic));
    EXPECT_EQ(site.RequestCount(), 1u);
    EXPECT_EQ(testsupport::ReadFileBytes(file), c.body);
  }
  EXPECT_EQ(ErrInfo(), "");
}

TEST_F(FetchRetryTest, AFailedWriteRecordsTheSaveText) {
  server.On(Match{"GET", "/f"}, Reply::Ok("%PDF-1.4 data", "application/pdf"));
  const std::string file = dir / "missing/folder/a.pdf";
  EXPECT_FALSE(brivo::modCommon::GetPageData(brivo::wtDownDoc, server.Url("/f"), file, "GET", "", nullptr, nullptr));
  // The file and the system's cause are named.
  EXPECT_EQ(ErrInfo(), "[doc]:" + file + " could not be written: No such file or directory.\r\n");
}

TEST_F(FetchRetryTest, SendErrorsGoToErrInfoWithTheirDescription) {
  EXPECT_FALSE(brivo::modCommon::GetPageData(brivo::wtDownDoc, "ftp://127.0.0.1/a", dir / "a.pdf", "GET", "",
                                             nullptr, nullptr));
  EXPECT_EQ(server.RequestCount(), 0u);
  EXPECT_EQ(PausedMs(), 0);
  EXPECT_EQ(ErrInfo().rfind("[doc]:", 0), 0u);
  EXPECT_GT(ErrInfo().size(), std::string("[doc]:\r\n").size());
}

}  // namespace
