// The access token of EPO Open Patent Services: asked once with the
// account's credentials, sent with every later request, renewed after the
// service refused it, never written to a log; the service's throttling
// answers paused on the injected clock; the number service.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/adapter_runtime.h"
#include "tests/adapters/epo_ops_world.h"

namespace {

using namespace brivo;
using adaptertest::kFirstToken;
using adaptertest::kOpsLogin;
using adaptertest::kSecondToken;

class OpsTokenTest : public adaptertest::OpsWorld {};

// "Basic " and the Base64 of the credentials.
const std::string kBasic = "Basic SzN5T2ZUaDNDbDEzbnQ6UzNjcjN0T2ZUaDNDbDEzbnQ=";

TEST_P(OpsTokenTest, TokenIsAskedOnceAndSentWithEveryRequest) {
  ServeEpCase();
  const std::string first = AddCase("EP1234567");
  const std::string second = AddCase("EP1234567");
  RunCase(first, wtDownBasicInf | wtDownLawStatus | wtDownFamily | wtDownAbstractPic);
  EXPECT_EQ(Current().APicStatusID(), "1");
  RunCase(second, wtDownBasicInf);

  const auto token = RequestsTo("/3.2/auth/accesstoken");
  ASSERT_EQ(token.size(), 1u);
  EXPECT_EQ(token[0].body, "grant_type=client_credentials");
  EXPECT_EQ(token[0].Header("Authorization"), kBasic);
  EXPECT_EQ(token[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  for (const auto& r : site.Requests()) {
    if (r.path == "/3.2/auth/accesstoken") continue;
    SCOPED_TRACE(r.path);
    EXPECT_EQ(r.Header("Authorization"), std::string("Bearer ") + kFirstToken);
    EXPECT_EQ(r.Header("Cache-Control"), "no-cache");
  }
  const auto picture = RequestsTo("published-data/images/EP/1234567/PA/firstpage");
  ASSERT_EQ(picture.size(), 1u);
  EXPECT_EQ(picture[0].Header("Accept"), "image/png");
  EXPECT_EQ(picture[0].Header("X-OPS-Range"), "1");

  // Neither the credentials nor the tokens reach the log.
  const std::string log = EngineLog() + Log();
  for (const std::string& secret :
       {std::string(kOpsLogin), std::string("S3cr3tOfTh3Cl13nt"), kBasic.substr(6), std::string(kFirstToken)}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
}

// A key and secret the service does not take: the case ends as a refused
// login in the service's own words, and no page of the case is asked for
// with them.
TEST_P(OpsTokenTest, ARefusedKeyEndsTheCaseAsARefusedLogin) {
  ServeEpCase();
  site.On({.method = "POST", .path = "/3.2/auth/accesstoken"},
          testsupport::Reply::WithStatus(401, "Unauthorized",
                                         R"({"ErrorCode" : "invalid_client", "Error" :"ClientId is Invalid"})")
              .Header("Content-Type", "application/json"));
  RunCase(AddCase("EP1234567"), wtDownBasicInf | wtDownLawStatus);
  EXPECT_NE(Current().ErrInfo().find("site 11 refused the login: invalid_client"), std::string::npos)
      << Current().ErrInfo();
  EXPECT_EQ(Current().ErrInfo().find("Status:400"), std::string::npos) << Current().ErrInfo();
  EXPECT_EQ(Current().DownloadStatusID(), std::to_string(ToInt(StatusEnum::Error)));
  for (const auto& r : site.Requests()) EXPECT_EQ(r.path, "/3.2/auth/accesstoken") << "no case page asked for";
}

TEST_P(OpsTokenTest, WithoutCredentialsNoTokenIsAskedNorSent) {
  ServeEpCase();
  ThreadAdapterState().g_Site->SetLoginPostData("");
  RunCase(AddCase("EP1234567"), wtDownBasicInf);
  EXPECT_TRUE(RequestsTo("/3.2/auth/accesstoken").empty());
  for (const auto& r : site.Requests()) EXPECT_EQ(r.HeaderCount("Authorization"), 0u) << r.path;
  EXPECT_EQ(Current().DownloadStatusID(), "8");
}

// The site's address with the plain scheme in lower case: the token is
// asked over https (a closed loopback port refuses it at once).
TEST_P(OpsTokenTest, TokenIsAskedOverHttps) {
  ThreadAdapterState().g_Site->SetURL(std::string("http://127.0.0.1:1") + adaptertest::kRest);
  RunCase(AddCase("EP1234567"), wtDownBasicInf);
  const std::string log = EngineLog();
  EXPECT_NE(log.find("https://127.0.0.1:1/3.2/auth/accesstoken"), std::string::npos) << log;
  EXPECT_EQ(log.find("http://127.0.0.1:1/3.2/auth/accesstoken"), std::string::npos) << log;
}

// A refused token is not sent again: that request is not retried, the case
// goes on, and the next case gets a new token once.
TEST_P(OpsTokenTest, TokenRefusedMidCaseIsRenewedForTheNextCase) {
  ServeEpCase();
  site.OnSequence({.method = "POST", .path = "/3.2/auth/accesstoken"},
                  {testsupport::Reply::Ok(Answer("token.json"), "application/json"),
                   testsupport::Reply::Ok(Answer("token_renewed.json"), "application/json")});
  testsupport::Reply refused = testsupport::Reply::WithStatus(400, "Bad Request", Answer("fault_invalid_token.xml"));
  refused.Header("WWW-Authenticate", "Bearer realm=\"OPS\", error=\"invalid_token\"");
  OnPath("POST", "legal/publication/epodoc", refused);

  const std::string first = AddCase("EP1234567");
  RunCase(first, wtDownBasicInf | wtDownLawStatus | wtDownFamily);
  EXPECT_EQ(RequestsTo("legal/publication/epodoc").size(), 1u);  // not retried
  EXPECT_FALSE(ThreadAdapterState().g_bLogin);
  EXPECT_EQ(Current().Family(), "CN101800000\r\nJP2010532345\r\nUS2010012345\r\nWO2009004567");  // went on
  // The refused legal status is not done: the case ends with an error, to be asked again.
  EXPECT_EQ(Current().DownloadStatusID(), "3");

  site.ClearRequests();
  RunCase(AddCase("EP1234567"), wtDownBasicInf);
  ASSERT_EQ(RequestsTo("/3.2/auth/accesstoken").size(), 1u);
  const auto page = RequestsTo("published-data/publication/epodoc/full-cycle");
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(page[0].Header("Authorization"), std::string("Bearer ") + kSecondToken);
}

TEST_P(OpsTokenTest, TokenAnswerWithoutTokenIsTriedAgainByTheNextCase) {
  ServeEpCase();
  site.On({.method = "POST", .path = "/3.2/auth/accesstoken"},
          testsupport::Reply::Ok(Answer("token_without_access.json"), "application/json"));
  RunCase(AddCase("EP1234567"), wtDownBasicInf);
  RunCase(AddCase("EP1234567"), wtDownBasicInf);
  EXPECT_EQ(RequestsTo("/3.2/auth/accesstoken").size(), 2u);
  for (const auto& r : RequestsTo("published-data/publication/epodoc/full-cycle"))
    EXPECT_EQ(r.HeaderCount("Authorization"), 0u);
}

struct ThrottleRow {
  const char* header;  // X-Throttling-Control, empty for none
  int status;
  int64_t pauseMs;
};

TEST_P(OpsTokenTest, ThrottlingAnswersPauseOnTheClock) {
  const ThrottleRow rows[] = {
      {"idle (images=green:200, inpadoc=green:60, other=green:1000, retrieval=green:200, search=green:30)", 200, 0},
      {"busy (images=green:100, inpadoc=green:45, other=green:1000, retrieval=green:100, search=green:15)", 200, 5000},
      {"overloaded (images=red:0, inpadoc=black:0, other=green:1000, retrieval=red:0, search=black:0)", 200, 15000},
      {"idle (images=green:200, inpadoc=green:60, other=green:1000, retrieval=red:0, search=green:30)", 200, 10000},
      {"idle (images=green:200, inpadoc=yellow:10, other=green:1000, retrieval=green:200, search=green:30)", 200, 5000},
  };
  ThreadAdapterState().g_Site->SetItemInterval("");
  for (const ThrottleRow& row : rows) {
    SCOPED_TRACE(row.header);
    ServeEpCase();
    testsupport::Reply page = testsupport::Reply::Ok(Answer("full_cycle_ep.xml"), "application/xml");
    page.Header("X-Throttling-Control", row.header);
    OnPath("POST", "published-data/publication/epodoc/full-cycle", page);
    const std::string id = AddCase("EP1234567");
    // Logged in already: only the full-cycle request is made.
    RunCase(id, wtDownBasicInf);
    const auto before = clock.Now();
    RunCase(AddCase("EP1234567"), wtDownBasicInf);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now() - before).count(), row.pauseMs);
  }
}

struct NumberRow {
  const char* name;
  const char* pub;
  const char* answer;  // fixture; empty: none served
  const char* pubAfter;
  size_t requests;
};

// In the helper mode of the patent search system the office's number is
// rewritten to its epodoc form, with the token the adapter holds.
TEST_P(OpsTokenTest, NumberServiceRewritesThePublicationNumber) {
  const NumberRow rows[] = {
      {"epodoc number", "CN101234567A", "number_service.xml", "CN101234567", 1},
      {"a number of two characters is not taken", "CN101234567A", "number_service_short.xml", "CN101234567A", 1},
      {"a one-character number is not asked", "C", "number_service.xml", "C", 0},
      {"an unknown number", "CN101234567A", "fault_not_found.xml", "CN101234567A", 1},
  };
  for (const NumberRow& row : rows) {
    SCOPED_TRACE(row.name);
    ServeEpCase();
    RunCase(AddCase("EP1234567"), wtDownBasicInf);  // logs in
    site.ClearRequests();
    OnPost("number-service/publication/original/epodoc", row.pub, row.answer,
           std::string(row.answer) == "fault_not_found.xml" ? 404 : 200);
    auto& s = ThreadAdapterState();
    s.g_CaseInfo = std::make_shared<CaseInfo>();
    s.g_CaseInfo->SetPubNO(row.pub);
    adapter->CheckNumber();
    EXPECT_EQ(s.g_CaseInfo->PubNO(), row.pubAfter);
    const auto asked = RequestsTo("number-service/publication/original/epodoc");
    ASSERT_EQ(asked.size(), row.requests);
    if (!asked.empty()) {
      EXPECT_EQ(asked[0].Header("Authorization"), std::string("Bearer ") + kFirstToken);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sqlite, OpsTokenTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
