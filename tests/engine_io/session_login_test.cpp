#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bll/site_proxy.h"
#include "engine/controller/site_server.h"
#include "engine/runtime/fetch.h"
#include "engine/runtime/login.h"
#include "tests/engine_io/runtime_fixture.h"
#include "tests/support/stub_site_server.h"

namespace {

using testsupport::Match;
using testsupport::Reply;

class FakeAdapter : public testsupport::StubSiteServer {
 public:
  int logins = 0;
  std::optional<bool> LoginServer() override {
    ++logins;
    return false;
  }
};

class SessionLoginTest : public runtimetest::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    state().g_lngSite = 1;
    state().g_Site = std::make_shared<brivo::Site>();
  }
  FakeAdapter adapter;
};

TEST_F(SessionLoginTest, NoLoginUrlLogsInWithoutARequest) {
  EXPECT_TRUE(brivo::modCommon::LoginServer(adapter));
  EXPECT_TRUE(state().g_bLogin);
  EXPECT_TRUE(state().g_Http != nullptr);
  EXPECT_TRUE(state().g_HtmlDoc.has_value());
  EXPECT_TRUE(std::holds_alternative<html::Document>(state().g_Doc));
  EXPECT_TRUE(state().g_Http->VerifiesCertificates());
  EXPECT_EQ(adapter.logins, 0);
}

TEST_F(SessionLoginTest, LoginByGetAndByPost) {
  server.On(Match{"", "/login"}, Reply::Ok("welcome").SetCookie("JSESSIONID=s42; Path=/"));
  state().g_Site->SetLoginURL(server.Url("/login"));

  ASSERT_TRUE(brivo::modCommon::LoginServer(adapter));
  EXPECT_EQ(state().g_strSessionID, "s42");
  auto r = server.Requests().back();
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.Header("Set-Cookie"), "string");
  EXPECT_EQ(r.body, "");

  // Logged in: the next case sends nothing.
  ASSERT_TRUE(brivo::modCommon::LoginServer(adapter));
  EXPECT_EQ(server.RequestCount(), 1u);

  state().g_bLogin = false;
  state().g_Site->SetLoginPostData("user=u&password=p");
  ASSERT_TRUE(brivo::modCommon::LoginServer(adapter));
  r = server.Requests().back();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.body, "user=u&password=p");
  EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(r.Header("Set-Cookie"), "string");
  EXPECT_EQ(Log().find("password=p"), std::string::npos);
}

TEST_F(SessionLoginTest, ARefusedLoginStopsTheCase) {
  for (auto [status, text] : {std::pair{500, "Server Error"}, std::pair{403, "Forbidden"}}) {
    SCOPED_TRACE(status);
    testsupport::FixtureServer site;
    site.On(Match{"GET", "/login"}, Reply::WithStatus(status, text, "no"));
    state().g_Site->SetLoginURL(site.Url("/login"));
    state().g_CaseInfo->SetErrInfo("before;");
    EXPECT_FALSE(brivo::modCommon::LoginServer(adapter));
    EXPECT_FALSE(state().g_bLogin);
    EXPECT_EQ(ErrInfo(), "before;[login]Status:" + std::to_string(status) + ";statusText:" + text);
  }
}

TEST_F(SessionLoginTest, AFailedSendIsRecordedAndLogged) {
  std::string url;
  {
    testsupport::FixtureServer gone;
    url = gone.Url("/login");
  }
  state().g_Site->SetLoginURL(url);
  EXPECT_FALSE(brivo::modCommon::LoginServer(adapter));
  EXPECT_EQ(ErrInfo().rfind("[connect]:", 0), 0u);
  EXPECT_EQ(ErrInfo().substr(ErrInfo().size() - 2), "\r\n");
  EXPECT_NE(Log().find("LoginServer"), std::string::npos);
}

TEST_F(SessionLoginTest, SitesWithTheirOwnLoginAreAskedEveryCase) {
  state().g_lngSite = 11;
  EXPECT_TRUE(brivo::modCommon::LoginServer(adapter));
  EXPECT_TRUE(brivo::modCommon::LoginServer(adapter));
  EXPECT_EQ(adapter.logins, 2);
  EXPECT_TRUE(std::holds_alternative<xml::Document>(state().g_Doc));
  state().g_lngSite = 5;
  EXPECT_TRUE(brivo::modCommon::LoginServer(adapter));
  EXPECT_TRUE(std::holds_alternative<html::Document>(state().g_Doc));
  EXPECT_EQ(adapter.logins, 3);
}

// An adapter with a login step of its own, as the OPS token request: the
// answer of a refused login is noted as the site's refusal.
class TokenAdapter : public testsupport::StubSiteServer {
 public:
  std::string url;
  std::optional<bool> LoginServer() override {
    if (brivo::modCommon::GetHtmlPage(url, "POST", "grant_type=client_credentials", "", false, nullptr, false))
      return true;
    brivo::modCommon::NoteLoginRefusal();
    return false;
  }
};

// A refused login ends the case as a login failure in the site's own words,
// not with the pages the site then refuses; other failures let it go on.
TEST_F(SessionLoginTest, ARefusedOwnLoginEndsTheCaseWithTheSitesReason) {
  const struct {
    const char* name;
    Reply reply;
    const char* errInfo;  // nullptr: no refusal, the case goes on
  } cases[] = {
      {"OAuth error", Reply::WithStatus(401, "Unauthorized", R"({"error":"invalid_client"})"),
       "site 11 refused the login: invalid_client\r\n"},
      {"gateway error code",
       Reply::WithStatus(401, "Unauthorized", R"({"ErrorCode" : "invalid_client", "Error" :"ClientId is Invalid"})"),
       "site 11 refused the login: invalid_client\r\n"},
      {"XML fault", Reply::WithStatus(403, "Forbidden", "<fault><code>CLIENT.InvalidAccessToken</code></fault>"),
       "site 11 refused the login: CLIENT.InvalidAccessToken\r\n"},
      {"no reason in the body", Reply::WithStatus(400, "Bad Request", "nope"),
       "site 11 refused the login: Status:400 Bad Request\r\n"},
      {"a reason of many lines is cut to its first",
       Reply::WithStatus(401, "Unauthorized", "{\"error\":\"bad\\nsecond line\"}"), "site 11 refused the login: bad\r\n"},
      {"server error: no refusal", Reply::WithStatus(500, "Server Error", R"({"error":"x"})"), nullptr},
  };
  state().g_lngSite = 11;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::FixtureServer site;
    site.On(Match{"POST", "/auth/accesstoken"}, c.reply);
    TokenAdapter token;
    token.url = site.Url("/auth/accesstoken");
    state().g_CaseInfo->SetErrInfo("");
    state().g_bLogin = false;
    EXPECT_EQ(brivo::modCommon::LoginServer(token), c.errInfo == nullptr);
    EXPECT_EQ(ErrInfo(), c.errInfo ? c.errInfo : "");
  }
}

TEST_F(SessionLoginTest, SiteProxiesRotateOnePerCase) {
  testsupport::FixtureServer p1("p1"), p2("p2"), p3("p3"), global("global");
  for (auto* p : {&p1, &p2, &p3, &global}) p->On(Match{"GET", "/page"}, Reply::Ok("via " + p->Name()));
  auto proxy = std::make_shared<brivo::clsSiteProxy>();
  proxy->Init(p1.HostPort() + "\r\n" + p2.HostPort() + "\r\n" + p3.HostPort());
  state().g_SiteProxyDic = com::Dictionary::Create();
  state().g_SiteProxyDic->Add(com::Variant(1), com::Variant(proxy));
  const std::string target = "http://127.0.0.1:1/page";  // reached only through a proxy
  std::vector<std::string> used;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(brivo::modCommon::LoginServer(adapter));
    ASSERT_TRUE(brivo::modCommon::GetHtmlPage(target, "GET", "", "", false, nullptr, false));
    const auto& body = state().g_Http->ResponseBody();
    used.emplace_back(body.begin(), body.end());
  }
  EXPECT_EQ(used, (std::vector<std::string>{"via p1", "via p2", "via p3", "via p1"}));
  // Without a list of its own the site uses the global proxy.
  state().g_SiteProxyDic->RemoveAll();
  state().g_strProxyIP = "127.0.0.1";
  state().g_strProxyPort = std::to_string(global.Port());
  ASSERT_TRUE(brivo::modCommon::LoginServer(adapter));
  ASSERT_TRUE(brivo::modCommon::GetHtmlPage(target, "GET", "", "", false, nullptr, false));
  EXPECT_EQ(global.RequestCount(), 1u);
}

TEST_F(SessionLoginTest, CertificateChecksAreTurnedOffOnlyBySettingAndLogged) {
  struct Case {
    const char* global;
    const char* siteConfig;
    bool verifies;
  };
  const Case cases[] = {{nullptr, "", true}, {"1", "", false}, {nullptr, "IgnoreCertificateErrors=1", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.global ? c.global : "(unset)") + " / " + c.siteConfig);
    const std::size_t logged = runtimetest::CountOf(Log(), "certificate errors are ignored for site 1");
    state().g_Http.reset();
    state().g_Site->SetConfig(c.siteConfig);
    if (c.global) setenv("BRIVO_IGNORE_CERTIFICATE_ERRORS", c.global, 1);
    EXPECT_TRUE(brivo::modCommon::LoginServer(adapter));
    unsetenv("BRIVO_IGNORE_CERTIFICATE_ERRORS");
    EXPECT_EQ(state().g_Http->VerifiesCertificates(), c.verifies);
    EXPECT_EQ(runtimetest::CountOf(Log(), "certificate errors are ignored for site 1") - logged, c.verifies ? 0u : 1u);
  }
}

// A fetch with no login before it (list mode) makes its request object with
// the host's proxy, as the login would.
TEST_F(SessionLoginTest, FetchesWithoutALoginGoThroughTheHostsProxy) {
  testsupport::FixtureServer proxy("proxy");
  proxy.On(Match{"GET", "/page"}, Reply::Ok("via proxy"));
  state().g_strProxyIP = "127.0.0.1";
  state().g_strProxyPort = std::to_string(proxy.Port());
  const std::string target = "http://127.0.0.1:1/page";  // reached only through a proxy
  const std::string file = dir.path() + "/page.bin";
  struct Case {
    const char* fetch;
    std::function<bool()> call;
  };
  const Case cases[] = {
      {"GetHtmlPage", [&] { return brivo::modCommon::GetHtmlPage(target, "GET", "", "", false, nullptr, false); }},
      {"GetPageData",
       [&] { return brivo::modCommon::GetPageData(brivo::wtDownDoc, target, file, "GET", "", nullptr, nullptr); }},
  };
  std::size_t requests = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fetch);
    state().g_Http.reset();
    EXPECT_TRUE(c.call());
    EXPECT_EQ(proxy.RequestCount(), ++requests);
  }
  EXPECT_EQ(testsupport::ReadFileBytes(file), "via proxy");
}

}  // namespace
