// The CNIPR login session over a loopback platform: the form and query
// logins with their accepted, refused and unreadable replies, the login
// check after a refused form login, the logout, the record request that
// meets the check-code prompt, and a record page that demands a new login
// so that the next case logs in again.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "adapters/cn_database/cnipr_server.h"
#include "engine/runtime/login.h"
#include "tests/adapters/cnipr_world.h"

namespace {

using namespace brivo;
using adaptertest::kCniprClass;
using adaptertest::kCniprRecordPath;

// A site login address on this path makes the adapter send the account as a POST form, while one
// ending in "CheckLogin.action" makes it send a GET query. The constant serves both as that
// setting and as the path the loopback site answers.
constexpr const char* kLoginPath = "/login!login.action";

// "METHOD path?query body" of each request, the random "rd" value cut out.
std::vector<std::string> Seen(const testsupport::FixtureServer& site) {
  // The value changes from request to request, so an exact comparison needs it masked: "rd=0.4821"
  // becomes "rd=*". A value not starting with "0." and digits stays as it is and fails the
  // comparison.
  static const std::regex rd(R"(rd=0\.\d+)");
  std::vector<std::string> seen;
  for (const auto& r : site.Requests()) {
    std::string line = r.method + " " + r.path;
    // Missing parts add nothing, not even their separator, so a bare page fetch reads "GET
    // /index.jsp" and a request without a body has no trailing space.
    if (!r.query.empty()) line += "?" + std::regex_replace(r.query, rd, "rd=*");
    if (!r.body.empty()) line += " " + r.body;
    seen.push_back(line);
  }
  return seen;
}

class CniprLoginTest : public adaptertest::CniprWorld {
 protected:
  // The base must run first, because it creates the site object and points it at the loopback
  // server.
  void SetUp() override {
    CniprWorld::SetUp();
    // A skip or fatal failure in the base SetUp only leaves that function, so it has to be asked
    // for here before its results are used.
    if (IsSkipped() || HasFatalFailure()) return;
    // The cookie is where the session ID comes from; the login test later expects exactly "S1" in
    // g_strSessionID.
    site.On({.path = "/index.jsp"}, testsupport::Reply::Ok(Page("index.html")).SetCookie("JSESSIONID=S1; Path=/"));
    // Most tests here call the adapter's methods directly and not through DoWork, so the HTTP
    // session is prepared beforehand.
    modCommon::EnsureHttpSession();
    adapter = adaptertest::CreateAdapter(kCniprClass);
  }
  std::shared_ptr<adapters::SiteServerBase> adapter;
};

// LoginServer returns true in each row, refused logins included. The outcome shows in g_bLogin and
// in the exact order of requests, so these are what the rows tell apart.
TEST_P(CniprLoginTest, Logins) {
  struct Row {
    const char* name;
    std::string loginUrl;  // path on the site, or an empty setting
    std::string account;
    std::string reply;  // fixture of the login reply
    bool gzip;
    bool loggedIn;
    // The complete sequence in order. An empty list also means that no session was opened, so the
    // session ID is not checked.
    std::vector<std::string> requests;
  };
  const std::string check = "GET /login!checkLogin.action?username=demo&password=s3cret&rd=*";
  const Row rows[] = {
      {"form login accepted", kLoginPath, "demo:s3cret", "login_success.json", false, true,
       {"GET /index.jsp", "POST /login!login.action?rd=* username=demo&password=s3cret"}},
      {"form login accepted, gzipped reply", kLoginPath, "demo:s3cret", "login_success.json", true, true,
       {"GET /index.jsp", "POST /login!login.action?rd=* username=demo&password=s3cret"}},
      {"form login refused: the login check follows", kLoginPath, "demo:s3cret", "login_refused.json", false, false,
       {"GET /index.jsp", "POST /login!login.action?rd=* username=demo&password=s3cret", check}},
      {"reply no JSON", kLoginPath, "demo:s3cret", "index.html", false, false,
       {"GET /index.jsp", "POST /login!login.action?rd=* username=demo&password=s3cret", check}},
      {"account with two colons: the rest is not sent", kLoginPath, "demo:s3cret:more", "login_success.json", false,
       true, {"GET /index.jsp", "POST /login!login.action?rd=* username=demo&password=s3cret"}},
      {"ready form body sent as it is", kLoginPath, "user=demo&pw=s3cret", "login_success.json", false, true,
       {"GET /index.jsp", "POST /login!login.action?rd=* user=demo&pw=s3cret"}},
      {"query login, other letter case, refused: nothing more", "/login!CheckLogin.action", "demo:s3cret",
       "login_refused.json", false, false,
       {"GET /index.jsp", "GET /login!CheckLogin.action?username=demo&password=s3cret&rd=*"}},
      {"no login address: nothing sent", "", "demo:s3cret", "login_success.json", false, false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Drops the previous row's requests but not the routes: the index page set in SetUp is still
    // needed by the rows that follow.
    site.ClearRequests();
    auto& s = ThreadAdapterState();
    // A flag left over from an accepted row would make LoginServer return at once, and the next
    // row would see no requests.
    s.g_bLogin = false;
    // The rows that send anything expect the index page first, so the previous row's session must
    // be gone.
    s.g_strSessionID.clear();
    // The empty setting is passed on as it is, because site.Url("") would yield the server's own
    // address and the row would no longer test a missing one.
    s.g_Site->SetLoginURL(row.loginUrl.empty() ? "" : site.Url(row.loginUrl));
    s.g_Site->SetLoginPostData(row.account);
    auto reply = testsupport::Reply::Ok(Page(row.reply), "application/json");
    if (row.gzip) reply.Gzip();
    // The empty method lets one route answer both the POST of the form login and the GET of the
    // query login.
    site.On({.method = "", .path = row.loginUrl.empty() ? "/none" : row.loginUrl}, reply);
    // Valid JSON that confirms nothing: the check after a refused form login is answered, yet the
    // row must end logged out.
    site.On({.method = "", .path = "/login!checkLogin.action"}, testsupport::Reply::Ok("{}"));

    EXPECT_EQ(adapter->LoginServer(), std::optional<bool>(true));
    EXPECT_EQ(s.g_bLogin, row.loggedIn);
    EXPECT_EQ(Seen(site), row.requests);
    if (!row.requests.empty()) {
      EXPECT_EQ(s.g_strSessionID, "S1");
    }
  }
  EXPECT_EQ(EngineLog().find("s3cret"), std::string::npos);  // the account never reaches the log
}

// The flag alone decides. Address and account are both set, so the missing requests cannot be put
// down to missing settings, and not even the index page is fetched.
TEST_P(CniprLoginTest, LoggedInSessionSendsNothing) {
  auto& s = ThreadAdapterState();
  s.g_Site->SetLoginURL(site.Url(kLoginPath));
  s.g_Site->SetLoginPostData("demo:s3cret");
  s.g_bLogin = true;
  EXPECT_EQ(adapter->LoginServer(), std::optional<bool>(true));
  EXPECT_EQ(site.RequestCount(), 0u);
}

// GetBasePage repeats the record request while the reply is the prompt, with one login check and a
// 1000 ms pause between two requests. After the fourth request it gives up repeating and still
// returns true, so the caller cannot tell from the result that the page is a prompt.
TEST_P(CniprLoginTest, RecordRequestMeetsTheCheckCodePrompt) {
  struct Row {
    const char* name;
    std::vector<const char*> replies;  // record replies in turn, the last repeats
    std::size_t records, checks;
    std::chrono::milliseconds paused;
    bool result;
  };
  // With a lasting prompt there are 4 requests and thus 3 gaps, giving 3 checks and 3 x 1000 =
  // 3000 ms. A single prompt leaves one gap: 2 requests, 1 check, 1000 ms.
  const Row rows[] = {
      {"prompt every time: four requests, three checks", {"check_code.html"}, 4, 3, std::chrono::milliseconds(3000),
       true},
      {"prompt once", {"check_code.html", "record.html"}, 2, 1, std::chrono::milliseconds(1000), true},
      {"no prompt", {"record.html"}, 1, 0, std::chrono::milliseconds(0), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    site.ClearRequests();
    std::vector<testsupport::Reply> replies;
    for (const char* file : row.replies) replies.push_back(testsupport::Reply::Ok(Page(file)));
    site.OnSequence({.method = "POST", .path = kCniprRecordPath}, replies);
    site.On({.path = "/login!checkLogin.action"}, testsupport::Reply::Ok("{}"));
    auto& s = ThreadAdapterState();
    // Starts the row inside a session; the start without one is the subject of the next test.
    s.g_strSessionID = "S0";
    s.g_CaseInfo = std::make_shared<CaseInfo>();
    // For this adapter the case's URL column holds the form body of the record request, not an
    // address. The loop below checks that it is posted unchanged on each repeat.
    s.g_CaseInfo->SetURL("start=1&strWhere=x");
    const auto start = clock.Now();
    EXPECT_EQ(adapter->GetBasePage(), std::optional<bool>(row.result));
    // The pause can be compared exactly because it is measured on the test's own clock and not in
    // real time.
    EXPECT_EQ(clock.Now() - start, row.paused);
    std::size_t records = 0, checks = 0;
    for (const auto& r : site.Requests()) {
      if (r.path == kCniprRecordPath) {
        ++records;
        EXPECT_EQ(r.body, "start=1&strWhere=x");
      }
      if (r.path == "/login!checkLogin.action") ++checks;
    }
    EXPECT_EQ(records, row.records);
    EXPECT_EQ(checks, row.checks);
  }
}

// The record page is served although it must not be fetched, so the false result comes from the
// failed session and not from a missing record.
TEST_P(CniprLoginTest, NoSessionAndNoIndexPageFetchesNoRecord) {
  site.On({.path = "/index.jsp"}, testsupport::Reply::WithStatus(500, "Internal Server Error"));
  Serve("POST", kCniprRecordPath, "record.html");
  ThreadAdapterState().g_CaseInfo = std::make_shared<CaseInfo>();
  ThreadAdapterState().g_CaseInfo->SetURL("start=1");
  EXPECT_EQ(adapter->GetBasePage(), std::optional<bool>(false));
  // Requests for the index page are allowed, however many there are; just the record path is ruled
  // out.
  for (const auto& r : site.Requests()) EXPECT_NE(r.path, kCniprRecordPath);
}

// LogoutServer returns false whether or not it sent something, so the request list and the cleared
// flag are the evidence.
TEST_P(CniprLoginTest, LogoutOnlyWhenLoggedIn) {
  auto& s = ThreadAdapterState();
  s.g_Site->SetLoginURL(site.Url(kLoginPath));
  s.g_Site->SetLoginPostData("demo:s3cret");
  site.On({.method = "POST", .path = "/login!logout.action"}, testsupport::Reply::Ok("{}"));
  auto* cnipr = dynamic_cast<adapters::clsCNIPRServer*>(adapter.get());
  // Fatal, because the pointer is used right below.
  ASSERT_NE(cnipr, nullptr);
  EXPECT_FALSE(cnipr->LogoutServer());
  EXPECT_EQ(site.RequestCount(), 0u);
  s.g_bLogin = true;
  EXPECT_FALSE(cnipr->LogoutServer());
  EXPECT_EQ(Seen(site), std::vector<std::string>{"POST /login!logout.action?rd=*"});
  EXPECT_FALSE(s.g_bLogin);
}

// Two cases through the per-case driver: the first one's record page asks
// for a check code where its data should be, so the adapter logs out and
// the second case starts a new session and logs in again.
TEST_P(CniprLoginTest, RecordPageThatDemandsANewLogin) {
  auto& s = ThreadAdapterState();
  s.g_lngSite = 5;
  s.g_Site->SetID("5");
  s.g_Site->SetLoginURL(site.Url(kLoginPath));
  s.g_Site->SetLoginPostData("demo:s3cret");
  site.On({.method = "POST", .path = kLoginPath}, testsupport::Reply::Ok(Page("login_success.json")));
  site.On({.method = "POST", .path = "/login!logout.action"}, testsupport::Reply::Ok("{}"));
  site.On({.path = "/login!checkLogin.action"}, testsupport::Reply::Ok("{}"));
  // The order carries the test: the prompt pages come first and spoil the first case, and
  // record.html stands last, where it is repeated for the second case.
  site.OnSequence({.method = "POST", .path = kCniprRecordPath},
                  {testsupport::Reply::Ok(Page("check_code_record.html")), testsupport::Reply::Ok(Page("check_code_record.html")),
                   testsupport::Reply::Ok(Page("check_code_record.html")), testsupport::Reply::Ok(Page("check_code_record.html")),
                   testsupport::Reply::Ok(Page("record.html"))});
  // Drops what SetUp prepared, so that the per-case driver has to create its own session.
  s.g_HtmlDoc.reset();
  s.g_Http.reset();
  s.g_WorkOrder = {wtDownBasicInf, wtDownLawStatus, wtDownFamily, wtDownCited, wtDownDoc, wtDownDocFrontPage,
                   wtDownAbstractPic};
  // The URL is written after the insert because the record request takes its body from it. DoWork
  // then finds the case through g_strQueryOrIPID.
  const auto runCase = [&](const std::string& id) {
    InsertCase(id, "5", "CN201010123456.7");
    Exec("UPDATE CaseInfo SET URL = 'start=1&strWhere=x' WHERE ID = '" + id + "'");
    s.g_strQueryOrIPID = id;
    s.g_lngWorkType = wtDownBasicInf;
    adapter->DoWork();
  };
  // Requests are not cleared between the two cases, so the count is cumulative: 1 after the first
  // case and 2 after the second.
  const auto logins = [&] {
    std::size_t n = 0;
    for (const auto& r : site.Requests()) n += r.path == kLoginPath ? 1 : 0;
    return n;
  };
  const std::string first = context->GetGUID();
  runCase(first);
  EXPECT_EQ(logins(), 1u);
  std::size_t logouts = 0;
  for (const auto& r : site.Requests()) logouts += r.path == "/login!logout.action" ? 1 : 0;
  // A logout is sent only while g_bLogin is set, so this one also shows that the first login was
  // accepted.
  EXPECT_EQ(logouts, 1u);
  EXPECT_NE(Query("SELECT ErrInfo FROM CaseInfo WHERE ID = '" + first + "'").find("[WN_DownBasicInf]:"),
            std::string::npos);

  const std::string second = context->GetGUID();
  runCase(second);
  EXPECT_EQ(logins(), 2u);  // a new session logged in again
  EXPECT_EQ(Query("SELECT AppNO, DownloadStatusID FROM CaseInfo WHERE ID = '" + second + "'"),
            "CN201010123456.7|8");
}

// TEST_P bodies run only through an instantiation; this one runs each of them once, on Sqlite.
INSTANTIATE_TEST_SUITE_P(Sqlite, CniprLoginTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
