// The older CNIPR platform's case pages over its fixture pages, each case
// run through the per-case driver against a loopback stand-in: the guest
// logins and the stored request replayed, the detail page's columns, the
// abstract picture and the legal status, and their failures.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dal/state/library_state.h"
#include "tests/adapters/cn_database_world.h"

namespace {

using namespace brivo;
using adaptertest::Served;

// Two parts separated by CRLF: the detail page's address, then the form body to replay. The body
// is already percent-escaped and must go out byte for byte.
constexpr const char* kStored =
    "{server}/zljs/Patent-Detail.jsp\r\n"
    "issearch=on&searchword=an%3D(cn02100001.2)&channelid=14%2C15%2C16&record=1&searchType=0";
// The second part of kStored on its own. The two have to be changed together, since the login test
// compares the sent bodies with this one.
constexpr const char* kBody = "issearch=on&searchword=an%3D(cn02100001.2)&channelid=14%2C15%2C16&record=1&searchType=0";

// The routes follow the order in which a case asks for them: login, search, detail. The picture
// and the legal page are left out on purpose, so a test that does not add them gets a 404 there.
std::vector<Served> CasePages(const std::string& detail = "cniprv1/detail.html") {
  return {{"POST", "/login", "cniprv1/login_ok.html"},
          {"POST", "/zljs/hyjs-jieguo-ys.jsp", "cniprv1/search_result.html"},
          {"POST", "/zljs/Patent-Detail.jsp", detail}};
}

// Takes the first list by value and extends that copy, so the caller's pages stay as they were.
std::vector<Served> With(std::vector<Served> pages, const std::vector<Served>& more) {
  pages.insert(pages.end(), more.begin(), more.end());
  return pages;
}

class Cniprv1CaseTest : public adaptertest::CnDatabaseCaseTest {
 protected:
  // An UPDATE touches existing rows only, so the name must already be in SystemConfig.
  void Setting(const std::string& name, const std::string& value) {
    Exec("UPDATE SystemConfig SET Value = '" + value + "' WHERE NameE = '" + name + "'");
    // Without this the adapter could go on reading the cached value from before the update.
    korm::dal::ThreadState().g_SystemConfigCache.reset();
  }
  // The map holds column values stored before the run, which lets a test tell an overwritten
  // column from an untouched one.
  void Run(int32_t work, const std::vector<Served>& pages, const std::map<std::string, std::string>& before = {},
           const std::string& url = kStored) {
    RunCase(6, "clsCNIPRV1Server", url, work, pages, before, [this] {
      // Tests that set no handler get their login page from the route list instead.
      if (loginHandler) site.OnHandler({.method = "POST", .path = "/login"}, loginHandler);
    });
  }
  // Its lambda in the login test captures the loop's row by reference, so it is valid for that
  // iteration only and is assigned anew for each row.
  std::function<testsupport::Reply(const testsupport::RecordedRequest&)> loginHandler;
  using Row = CaseRow;
  // Replays the default stored request; a test that needs another one calls Run itself.
  void Check(const Row& row) {
    SCOPED_TRACE(row.name);
    Run(row.work, row.pages, row.before);
    ExpectEnd(row);
  }
};

// The guest accounts are tried in turn: the main one, the fallback after a refusal, and the mirror
// account only if the site's host equals CNIPRV1MirrorHost. The search and detail requests follow
// in each row, even where both guests were refused and no mirror applied.
TEST_P(Cniprv1CaseTest, GuestLoginAndStoredRequest) {
  struct LoginRow {
    const char* name;
    bool mainRefused;
    bool fallbackRefused;
    std::string mirror;
    std::vector<std::string> loginBodies;
  };
  const std::string main = "errorurl=error.jsp&NickName=&url=zljs%2Findex.jsp&name=guest&password=804917"
                           "&submit.x=21&submit.y=31";
  const std::string fallback = "errorurl=error.jsp&NickName=&url=zljs%2Findex.jsp&name=guest&password=730268"
                               "&submit.x=21&submit.y=31";
  // The account name comes from the setting CNIPRV1MirrorAccount. Unlike the guest forms this one
  // leads to another start page and carries no submit coordinates.
  const std::string mirror = "errorurl=error.jsp&NickName=&url=zljs%2Findex.jsp%3Fi%3D1%26t%3D1&name=lnsc"
                             "&password=591483";
  // The second row names the loopback host as the mirror although the fallback is accepted, which
  // shows that the mirror account is not tried early. The third differs from the fourth only in
  // the host and therefore stops after two logins.
  const LoginRow rows[] = {
      {"main guest", false, false, "", {main}},
      {"fallback guest", true, false, "127.0.0.1", {main, fallback}},
      {"both refused away from the mirror", true, true, "mirror.example", {main, fallback}},
      {"both refused on the mirror", true, true, "127.0.0.1", {main, fallback, mirror}},
  };
  Setting("CNIPRV1MirrorAccount", "lnsc");
  for (const LoginRow& row : rows) {
    SCOPED_TRACE(row.name);
    Setting("CNIPRV1MirrorHost", row.mirror);
    // The password in the body tells which account is asking. The mirror form matches neither test
    // and is accepted.
    loginHandler = [&](const testsupport::RecordedRequest& r) {
      const bool refused = (r.body.find("804917") != std::string::npos && row.mainRefused) ||
                           (r.body.find("730268") != std::string::npos && row.fallbackRefused);
      return testsupport::Reply::Ok(adaptertest::SiteFixture("cniprv1", refused ? "login_wrong.html" : "login_ok.html"),
                                    "text/html; charset=utf-8");
    };
    // No login page is listed because the handler answers that path.
    Run(wtDownBasicInf, {{"POST", "/zljs/hyjs-jieguo-ys.jsp", "cniprv1/search_result.html"},
                         {"POST", "/zljs/Patent-Detail.jsp", "cniprv1/detail.html"}});
    const auto requests = site.Requests();
    // Fatal, since the checks below index into the list. The 2 are the search and the detail page:
    // the mirror row has 3 + 2 = 5 requests, with logins at 0 to 2, the search at 3 and the detail
    // page at 4.
    ASSERT_EQ(requests.size(), row.loginBodies.size() + 2);
    for (std::size_t i = 0; i < row.loginBodies.size(); ++i) {
      EXPECT_EQ(requests[i].path, "/login");
      EXPECT_EQ(requests[i].body, row.loginBodies[i]);
    }
    // The search runs in the session, then the detail page comes with the same body.
    EXPECT_EQ(requests[requests.size() - 2].path, "/zljs/hyjs-jieguo-ys.jsp");
    EXPECT_EQ(requests.back().path, "/zljs/Patent-Detail.jsp");
    EXPECT_EQ(requests[requests.size() - 2].body, kBody);
    EXPECT_EQ(requests.back().body, kBody);
    EXPECT_EQ(Column("AppNO"), "CN02100001.2");
  }
  const std::string log = EngineLog();
  for (const char* secret : {"804917", "730268", "591483"}) EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST_P(Cniprv1CaseTest, BasePageFailures) {
  // A stored request without its body has nothing to replay: no request
  // (the driver then finds no answer whose status it could record).
  Run(wtDownBasicInf, CasePages(), {}, "{server}/zljs/Patent-Detail.jsp");
  EXPECT_EQ(site.RequestCount(), 0u);
  EXPECT_EQ(Column("DownloadStatusID"), "3");
  EXPECT_NE(Column("ErrInfo"), "");
  EXPECT_NE(EngineLog().find("GetBasePage"), std::string::npos);
  // A refused login ends the page: nothing more is sent.
  site.ClearRequests();
  // No page is served here, so the login request itself fails. The fallback account is not tried
  // then, unlike after a readable page that refuses the login.
  Run(wtDownBasicInf, {});
  EXPECT_EQ(site.RequestCount(), 1u);
  EXPECT_EQ(Column("DownloadStatusID"), "3");
}

// Values stored earlier show what a run overwrites: a label without a value cell empties its
// column, and so does the page's "无". A page without the table is a parsing error, and its
// HtmlStatusID becomes 3 where a saved page gives 1.
TEST_P(Cniprv1CaseTest, BibliographicData) {
  const Row rows[] = {
      {"detail page",
       wtDownBasicInf | wtSaveHtmlPage,
       CasePages(),
       {{"Priority", "earlier"}},
       {{"AppNO", "CN02100001.2"},
        {"AppDate", "2002-01-05"},
        {"Name", "一种测试装置"},
        {"PubNO", "CN1356789A"},
        {"PubDate", "2002-07-03"},
        {"NatClass", "G06F17/30"},
        {"IntClass", "G06F17/30;G06F9/44"},
        {"Priority", ""},  // "无"
        {"Applicant", "测试大学"},
        {"ApplicantAddress", "100084 北京市海淀区"},
        {"CityCode", "11"},
        {"Inventor", "张三;李四"},
        {"IntAppNO", "PCT/CN03/00001"},
        {"IntAppDate", "2003-01-02"},
        {"IntPubNO", "WO03/012345"},
        {"IntPubLan", "中"},
        {"IntPubDate", "2003-07-10"},
        {"EnterCountryDate", "2004-02-01"},
        {"Agency", "北京测试专利代理事务所"},
        {"Agent", "王五"},
        {"RegDate", "2005-03-04"},
        {"ParentApp", "02100000.1"},
        {"Abstract", "本发明公开了一种测试装置，包括壳体和传感器。"},
        {"Claims", "1. 一种测试装置，其特征在于包括壳体。"},
        {"CaseTypeID", std::to_string(clsBllMain::GetCNIPType("CN02100001.2"))},
        {"CountryCode", "CN"},
        {"HtmlStatusID", "1"}},
       "",
       "8"},
      {"second form of the values",
       wtDownBasicInf,
       CasePages("cniprv1/detail_variants.html"),
       {{"Name", "earlier"}, {"Agent", "earlier"}},
       {{"AppNO", "US6000000"},
        {"Name", ""},  // no value cell after the label
        {"Agent", ""},
        {"IntAppNO", "PCT/CN03/00001"},
        {"IntAppDate", "2003-01-02"},
        {"IntPubNO", "WO03/012345"},
        {"IntPubLan", "中"},
        {"IntPubDate", "2003-07-10"},
        {"CaseTypeID", "99"},
        {"CountryCode", "US"}},
       "",
       "8"},
      {"page without the table",
       wtDownBasicInf | wtSaveHtmlPage,
       CasePages("cniprv1/no_table.html"),
       {},
       {{"CountryCode", ""}, {"HtmlStatusID", "3"}},
       "[WN_DownBasicInf]:[Err_ParsingFormat]",
       "3"},
  };
  for (const Row& row : rows) Check(row);
  // The loop ended with the failing row, so the good one runs again to leave a case folder with
  // the saved page in it.
  Check(rows[0]);
  EXPECT_TRUE(std::filesystem::is_regular_file(CaseFolder() + "/Page.htm"));
}

// APicStatusID separates three ends: 1 for a stored picture, 2 for a page that has none, 3 for a
// failed fetch. A page without a picture still completes the case without an error.
TEST_P(Cniprv1CaseTest, AbstractPicture) {
  const Row rows[] = {
      {"second object's source",
       wtDownAbstractPic,
       With(CasePages(), {{"GET", "/pic/02100001.jpg", "cniprv1/abstract.jpg"}}),
       {},
       {{"APicStatusID", "1"}},
       "",
       "8"},
      {"no second object", wtDownAbstractPic, CasePages("cniprv1/detail_variants.html"), {}, {{"APicStatusID", "2"}},
       "", "8"},
      {"picture not there",
       wtDownAbstractPic,
       CasePages(),
       {},
       {{"APicStatusID", "3"}},
       "[WN_DownAbstractPic]:Url:",
       "3"},
  };
  for (const Row& row : rows) Check(row);
  // Reads the case that ran last, so the row with the missing picture has to stay at the end of
  // the table.
  EXPECT_NE(Column("ErrInfo").find("[Err_GetPageDataSend]Status:404"), std::string::npos) << Column("ErrInfo");
  // Runs the good row once more, because the files are looked for in the folder of the latest
  // case. One download leaves two files there, the picture and its thumbnail.
  Check(rows[0]);
  EXPECT_TRUE(std::filesystem::is_regular_file(CaseFolder() + "/AbstractPic.jpg"));
  EXPECT_TRUE(std::filesystem::is_regular_file(CaseFolder() + "/Thumbnail.jpg"));
}

// The current status and its date come from the records, with 2005.03.04 stored as 2005-03-04
// while the list keeps the page's spelling. Without a link to the legal page the earlier status
// stays and the case still completes.
TEST_P(Cniprv1CaseTest, LegalStatus) {
  // A long earlier list makes sure that a legal page which cannot be parsed leaves the column
  // whole, neither emptied nor cut.
  const std::string longStatus(1200, 'x');
  const Row rows[] = {
      {"two records",
       wtDownLawStatus,
       With(CasePages(), {{"GET", "/legal/lawstatus.jsp", "cniprv1/legal.html"}}),
       {},
       {{"LawStatus", "授权"},
        {"LawStatusBeginDate", "2005-03-04"},
        {"LawStatusList",
         "法律状态\t法律状态公告日\r\n授权\r\n专利权维持\t2005.03.04\r\n实质审查的生效\t2002.09.25\r\n"}},
       "",
       "8"},
      {"no legal-status link",
       wtDownLawStatus,
       CasePages("cniprv1/detail_variants.html"),
       {{"LawStatus", "earlier"}},
       {{"LawStatus", "earlier"}, {"LawStatusList", ""}},
       "",
       "8"},
      {"legal page without the table",
       wtDownLawStatus,
       With(CasePages(), {{"GET", "/legal/lawstatus.jsp", "cniprv1/legal_no_table.html"}}),
       {{"LawStatusList", longStatus}},
       {{"LawStatusList", longStatus}},
       "[WN_DownLawStatus]:[Err_ParsingFormat]",
       "3"},
  };
  for (const Row& row : rows) Check(row);
  // A legal page that cannot be fetched ends the item silently, undone.
  Run(wtDownLawStatus, CasePages(), {{"LawStatus", "earlier"}});
  EXPECT_EQ(Column("LawStatus"), "earlier");
  EXPECT_EQ(Column("ErrInfo"), "");
}

// Both work flags go through one run, which ends as completed and without an error while the
// stored family is left alone.
TEST_P(Cniprv1CaseTest, FamilyAndCitationsOnlyMarkDone) {
  Run(wtDownFamily | wtDownCited, CasePages(), {{"Family", "kept"}});
  EXPECT_EQ(Column("Family"), "kept");
  EXPECT_EQ(Column("DownloadStatusID"), "8");
  EXPECT_EQ(Column("ErrInfo"), "");
}

// Without an instantiation the TEST_P bodies above would not run; a further engine would be added
// to this list of values.
INSTANTIATE_TEST_SUITE_P(Sqlite, Cniprv1CaseTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
