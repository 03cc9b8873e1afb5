// The patent search system adapter over its fixture answers on a fresh
// loopback site per row: the case lookup by number, the abstract page
// through the parameter service, the bibliographic data and the abstract
// figure, the three assistant tools, and the result-list walk.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "adapters/cn_office/pss_server.h"
#include "adapters/europe/epo_ops_server.h"
#include "dal/state/library_state.h"
#include "engine/controller/other_site.h"
#include "engine/controller/server_prog_id.h"
#include "platform/com/class_registry.h"
#include "platform/com/error.h"
#include "tests/adapters/site_rows.h"
#include "tests/support/stub_site_server.h"

namespace {

using namespace brivo;

constexpr const char* kClass = "clsPSSServer";
const std::string kRoot = "/sipopublicsearch/";
const std::string kSearch = "POST /sipopublicsearch/search/executeTableSearch-executeTableSearch.shtml";
const std::string kEncode = "POST /sipopublicsearch/portal/paramRewriter-paramEncode.shtml";
const std::string kAbstract = "GET /sipopublicsearch/search/showAbstractInfo-viewAbstractInfo.shtml";
const std::string kFigureUrls = "POST /sipopublicsearch/search/retrieveUrls.shtml";
const std::string kFigure = "GET /sipopublicsearch/figures/RID-9f3a.png";
const std::string kTools = "POST /sipopublicsearch/search/showAssistantTools-showAssistantTools.shtml";
const std::string kKeys =
    "nrdAn=200910123456.7&id=CN200910123456.720090729FM&nrdPn=CN101234567A&appSn=1A2B&pnSn=3C4D&vId=V1";

using Served = std::map<std::string, std::string>;  // "METHOD path" -> fixture of pss/

Served With(Served pages, const Served& more) {
  for (const auto& [route, file] : more) pages.insert_or_assign(route, file);
  return pages;
}
const Served kBase = {{kEncode, "param_encode.json"}, {kAbstract, "abstract.html"}};

struct MemberRow {
  const char* name;
  int32_t bit;
  int32_t extra;
  Served served;  // the base page is fetched first when it is served
  std::map<std::string, std::string> columns;
  bool done;
  std::string errInfo;  // a part of ErrInfo, once; "" for an empty one
  std::string url = kKeys;
  std::string appNO = "CN200910123456.7";  // the case's own application
  bool goesOn = true;                       // false: the answer is refused, which ends the case's items
};

class PssCaseTest : public adaptertest::SiteWorld {
 protected:
  void SetUp() override {
    SiteWorld::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ThreadAdapterState().g_lngSite = 2;
    ThreadAdapterState().g_Site->SetID("2");
  }

  // A fresh site for the row, so no route of an earlier row answers.
  void Serve(const Served& served) {
    server = std::make_unique<testsupport::FixtureServer>("pss");
    ThreadAdapterState().g_Site->SetURL(server->Url(kRoot));
    for (const auto& [route, file] : served) {
      const auto blank = route.find(' ');
      server->On({.method = route.substr(0, blank), .path = route.substr(blank + 1)},
                 testsupport::Reply::Ok(adaptertest::SiteFixture("pss", file)));
    }
  }

  std::shared_ptr<adapters::SiteServerBase> NewCase(const std::map<std::string, std::string>& columns,
                                                    int32_t work) {
    auto& s = ThreadAdapterState();
    auto c = std::dynamic_pointer_cast<CaseInfo>(bllMain->CaseInfoCM()->GenerateModel());
    c->SetID(context->GetGUID());
    for (const auto& [column, value] : columns) c->SetProperty(column, com::Variant(value));
    s.g_CaseInfo = c;
    s.g_strQueryOrIPID = c->ID();
    s.g_lngWorkType = work;
    s.g_ret = 0;
    s.g_Doc = html::Document();
    s.g_HtmlDoc = html::Document();
    s.g_Http.reset();
    return adaptertest::CreateAdapter(kClass);
  }

  void Play(const MemberRow& row) {
    SCOPED_TRACE(row.name);
    Serve(row.served);
    auto& s = ThreadAdapterState();
    const auto adapter = NewCase({{"URL", row.url}, {"AppNO", row.appNO}}, row.bit | row.extra);
    if (row.served.count(kAbstract)) {
      ASSERT_TRUE(adapter->GetBasePage().value_or(false));
    }
    CaseInfo& c = *s.g_CaseInfo;
    EXPECT_EQ(adaptertest::CallDownMember(*adapter, row.bit, row.bit), row.goesOn);
    EXPECT_EQ((s.g_ret & row.bit) != 0, row.done);
    for (const auto& [column, value] : row.columns) EXPECT_EQ(c.GetProperty(column).ToString(), value) << column;
    if (row.errInfo.empty()) {
      EXPECT_EQ(c.ErrInfo(), "");
    } else {
      EXPECT_EQ(adaptertest::CountOf(c.ErrInfo(), row.errInfo), 1u) << c.ErrInfo();
    }
  }

  std::vector<testsupport::RecordedRequest> RequestsTo(const std::string& route) const {
    std::vector<testsupport::RecordedRequest> found;
    for (const auto& r : server->Requests())
      if (r.method + " " + r.path == route) found.push_back(r);
    return found;
  }

  std::unique_ptr<testsupport::FixtureServer> server = std::make_unique<testsupport::FixtureServer>("pss");
};

TEST_P(PssCaseTest, CaseLookUp) {
  const std::string appForm =
      "searchCondition.searchExp=申请号=(200910123456.7+) AND 语种=(CN)&searchCondition.dbId=VDB"
      "&searchCondition.searchType=china&searchCondition.power=false&wee.bizlog.modulelevel=0200201";
  const std::string pubForm =
      "searchCondition.searchExp=公开（公告）号=(CN101234567A+) AND 语种=(CN)&searchCondition.dbId=VDB"
      "&searchCondition.searchType=china&searchCondition.power=false&wee.bizlog.modulelevel=0200201";
  struct Row {
    const char* name;
    const char* ipno;
    const char* pubNO;
    const char* answer;  // "" for none served
    bool found;
    std::string url;   // afterwards
    std::string body;  // the search sent; "" for no request
  };
  const Row rows[] = {
      {"by application number, first of two hits", "", "CN101234567A", "table_search.html", true, kKeys, appForm},
      {"type 1 and 3 also by application number", "3", "CN101234567A", "table_search.html", true, kKeys, appForm},
      {"by publication number", "2", "CN101234567A", "table_search.html", true, kKeys, pubForm},
      {"publication type without its number", "2", "", "table_search.html", false, "old", ""},
      {"no hit", "", "", "table_search_none.html", false, "old", appForm},
      {"hit without id", "", "", "table_search_no_id.html", true, "nrdAn=200910123456.7&nrdPn=CN101234567A",
       appForm},
      {"search refused", "", "", "", false, "old", appForm},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Served served;
    if (*row.answer) served[kSearch] = row.answer;
    Serve(served);
    const auto adapter = NewCase(
        {{"IPNO", row.ipno}, {"AppNO", "200910123456.7"}, {"PubNO", row.pubNO}, {"URL", "old"}}, wtDownBasicInf);
    EXPECT_EQ(adapter->GetIPUrl().value_or(false), row.found);
    EXPECT_EQ(ThreadAdapterState().g_CaseInfo->URL(), row.url);
    const auto sent = RequestsTo(kSearch);
    ASSERT_EQ(sent.size(), row.body.empty() ? 0u : 1u);
    if (sent.empty()) continue;
    EXPECT_EQ(sent[0].body, row.body);
    EXPECT_EQ(sent[0].Header("Cookie"), "PSEJSSHP=hxkh8780");
  }
}

// The site's cookie is a setting with the site's value as default.
TEST_P(PssCaseTest, SiteCookieIsASetting) {
  Exec("UPDATE SystemConfig SET Value = 'PSEJSSHP=changed' WHERE NameE = 'PSSCookie'");
  korm::dal::ThreadState().g_SystemConfigCache.reset();
  Serve({{kSearch, "table_search.html"}});
  const auto adapter = NewCase({{"AppNO", "200910123456.7"}}, wtDownBasicInf);
  EXPECT_TRUE(adapter->GetIPUrl().value_or(false));
  ASSERT_EQ(RequestsTo(kSearch).size(), 1u);
  EXPECT_EQ(RequestsTo(kSearch)[0].Header("Cookie"), "PSEJSSHP=changed");
}

TEST_P(PssCaseTest, AbstractPage) {
  struct Row {
    const char* name;
    Served served;
    std::string url;
    bool fetched;
    size_t pageRequests;
  };
  const Row rows[] = {
      {"keys encoded, page fetched", kBase, kKeys, true, 1},
      {"answer not JSON", {{kEncode, "not_json.html"}, {kAbstract, "abstract.html"}}, kKeys, false, 0},
      {"answer without params", {{kEncode, "param_encode_without_params.json"}, {kAbstract, "abstract.html"}}, kKeys,
       false, 0},
      {"page refused", {{kEncode, "param_encode.json"}}, kKeys, false, 1},
      {"no keys: no request", kBase, "", false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Serve(row.served);
    const auto adapter = NewCase({{"URL", row.url}}, wtDownBasicInf);
    EXPECT_EQ(adapter->GetBasePage().value_or(false), row.fetched);
    EXPECT_EQ(RequestsTo(kAbstract).size(), row.pageRequests);
    EXPECT_EQ(ThreadAdapterState().g_CaseInfo->ErrInfo(), "");
    if (row.url.empty()) {
      EXPECT_TRUE(RequestsTo(kEncode).empty());
    } else {
      ASSERT_EQ(RequestsTo(kEncode).size(), 1u);
      EXPECT_EQ(RequestsTo(kEncode)[0].body,
                "params=nrdAn%3D200910123456.7@%3D%3D@cid%3DCN200910123456.720090729FM@%3D%3D@sid%3D"
                "CN200910123456.720090729FM@%3D%3D@wee.bizlog.modulelevel%3D0201101");
    }
  }
  EXPECT_EQ(RequestsTo(kAbstract).size(), 0u);
  Serve(kBase);
  NewCase({{"URL", kKeys}}, wtDownBasicInf)->GetBasePage();
  EXPECT_EQ(RequestsTo(kAbstract)[0].query, "Q0lEPUNOMjAwOTEwMTIzNDU2LjcyMDA5MDcyOUZN");
}

TEST_P(PssCaseTest, GzipAnswers) {
  Serve({});
  for (const auto& [route, file] : kBase) {
    const auto blank = route.find(' ');
    testsupport::Reply reply = testsupport::Reply::Ok(adaptertest::SiteFixture("pss", file));
    reply.Gzip();
    server->On({.method = route.substr(0, blank), .path = route.substr(blank + 1)}, reply);
  }
  const auto adapter = NewCase({{"URL", kKeys}}, wtDownBasicInf);
  ASSERT_TRUE(adapter->GetBasePage().value_or(false));
  EXPECT_TRUE(adapter->DownBasicInf(wtDownBasicInf));
  EXPECT_EQ(ThreadAdapterState().g_CaseInfo->Name(), "一种数据传输方法");
}

TEST_P(PssCaseTest, BibliographicDataAndFigure) {
  const std::string cnType = std::to_string(clsBllMain::GetCNIPType("CN200910123456.7"));
  const MemberRow rows[] = {
      {"every label",
       wtDownBasicInf,
       wtSaveHtmlPage,
       kBase,
       {{"Name", "一种数据传输方法"},
        {"AppNO", "CN200910123456.7"},
        {"AppDate", "2009-01-21"},
        {"PubNO", "CN101234567A"},
        {"PubDate", "2009-07-29"},
        {"IntClass", "H04L29/06;H04L12/28"},  // the later class row wins
        {"Applicant", "无锡小天鹅股份有限公司"},  // a name that begins with the "none" mark
        {"Inventor", "张三;李四"},
        {"Priority", "US61/012345\r\n2008.01.21"},
        {"ApplicantAddress", "518129 广东省深圳市龙岗区坂田华为总部办公楼"},
        {"CityCode", "广东;94"},  // the label with a soft hyphen at its end
        {"IntAppDate", ""},       // "无"
        {"Agent", ""},
        {"Abstract", "本发明公开了一种数据传输方法。"},
        {"CaseTypeID", cnType},
        {"CountryCode", "CN"},
        {"HtmlStatusID", "1"}},
       true,
       ""},
      {"a US number, a priority date alone",
       wtDownBasicInf,
       0,
       With(kBase, {{kAbstract, "abstract_plain.html"}}),
       {{"AppNO", "US12345678"}, {"CaseTypeID", "99"}, {"CountryCode", "US"}, {"Priority", "2008.01.21"}},
       true,
       ""},
      {"no table", wtDownBasicInf, wtSaveHtmlPage, With(kBase, {{kAbstract, "abstract_no_table.html"}}),
       {{"HtmlStatusID", "3"}, {"Name", ""}}, false, "[Err_ParsingFormat]"},
      {"figure", wtDownAbstractPic, 0,
       With(kBase, {{kFigureUrls, "retrieve_urls.json"}, {kFigure, "figure.png"}}), {{"APicStatusID", "1"}}, true,
       ""},
      {"empty figure list", wtDownAbstractPic, 0, With(kBase, {{kFigureUrls, "retrieve_urls_empty.json"}}),
       {{"APicStatusID", "2"}}, true, ""},
      {"no figure form", wtDownAbstractPic, 0, With(kBase, {{kAbstract, "abstract_plain.html"}}),
       {{"APicStatusID", "2"}}, true, ""},
      {"figure list refused", wtDownAbstractPic, 0, kBase, {{"APicStatusID", "3"}}, false,
       "[WN_DownAbstractPic]:[Err_Download]"},
      {"an eight-digit number without its check digit: typed by its 3rd digit, not taken for a design",
       wtDownBasicInf,
       0,
       With(kBase, {{kAbstract, "abstract_eight_digits.html"}}),
       {{"AppNO", "CN98123456"}, {"CaseTypeID", "2"}, {"CountryCode", "CN"}},
       true,
       "",
       kKeys,
       "98123456"},
      // Eight digits are another application than twelve: refused, nothing stored.
      {"the page of an eight-digit application for a twelve-digit one",
       wtDownBasicInf,
       0,
       With(kBase, {{kAbstract, "abstract_eight_digits.html"}}),
       {{"AppNO", "CN200910123456.7"}, {"CaseTypeID", ""}, {"CountryCode", ""}},
       false,
       "The site answered for CN98123456, another document than the case's CN200910123456.7",
       kKeys,
       "CN200910123456.7",
       false},
  };
  for (const MemberRow& row : rows) Play(row);
  // The figure request names the page script's resource key.
  Play(rows[3]);
  ASSERT_EQ(RequestsTo(kFigureUrls).size(), 1u);
  EXPECT_EQ(RequestsTo(kFigureUrls)[0].body,
            "&figureUrl=RID-9f3a&rids[0]=RID-9f3a&wee.bizlog.modulelevel=0201203");
  EXPECT_EQ(RequestsTo(kFigure).size(), 1u);
}

TEST_P(PssCaseTest, AssistantTools) {
  const MemberRow rows[] = {
      {"legal status",
       wtDownLawStatus,
       0,
       {{kTools, "law_status.html"}},
       {{"LawStatusList",
         "申请号\t法律状态公告日\t法律状态\t法律状态信息\r\n"
         "CN200910123456.7\t2009.07.29\t公开\t公开\r\n"
         "CN200910123456.7\t2009.09.23\t实质审查的生效\t实质审查的生效\r\n"},
        {"LawStatus", "实质审查的生效"},
        {"LawStatusBeginDate", "2009-09-23"}},
       true,
       ""},
      {"legal status, header and last row only", wtDownLawStatus, 0, {{kTools, "law_status_header_only.html"}},
       {{"LawStatusList", "申请号\t法律状态公告日\t法律状态\t法律状态信息\r\n"}, {"LawStatus", ""}}, true, ""},
      {"legal status, a table without rows", wtDownLawStatus, 0, {{kTools, "law_status_no_rows.html"}},
       {{"LawStatusList", ""}}, false, "[WN_DownLawStatus]:Object variable or With block variable not set"},
      {"legal status without its table", wtDownLawStatus, 0, {{kTools, "law_status_no_table.html"}},
       {{"LawStatusList", ""}}, false, "[WN_DownLawStatus]:[Err_ParsingFormat]"},
      {"legal status refused", wtDownLawStatus, 0, {}, {{"LawStatusList", ""}}, false, ""},
      {"family without the case itself",
       wtDownFamily,
       0,
       {{kTools, "family.html"}},
       {{"Family", "申请号\t公开号\r\nWO2009CN00001\tWO2009123456A1\r\nEP09700001\tEP2234567A1\r\n"}},
       true,
       ""},
      {"family without its grid", wtDownFamily, 0, {{kTools, "citations.html"}}, {{"Family", ""}}, false,
       "[WN_DownFamily]:[Err_ParsingFormat]"},
      {"citations",
       wtDownCited,
       0,
       {{kTools, "citations.html"}},
       {{"Cited", "公开号\t公开日\r\nCN1234567A\t2005.01.01\r\nJP2001000001A\t2001.01.05"},
        {"OthCited", "非专利文献\r\nSMITH, Data transfer, 2004"},
        {"CitedBy", ""}},
       true,
       ""},
      {"no citation sections", wtDownCited, 0, {{kTools, "citations_none.html"}}, {{"Cited", ""}}, true, ""},
      {"citing section without its table", wtDownCited, 0, {{kTools, "citations_no_cit_table.html"}},
       {{"Cited", "公开号\t公开日\r\nCN1234567A\t2005.01.01\r\nJP2001000001A\t2001.01.05"}}, false,
       "[Err_ParsingFormat]"},
  };
  for (const MemberRow& row : rows) Play(row);
  // The tool request carries the case's keys and the tab list encoded.
  Play(rows[0]);
  ASSERT_EQ(RequestsTo(kTools).size(), 1u);
  EXPECT_EQ(RequestsTo(kTools)[0].body,
            "assistantDTO.nrdAn=200910123456.7&assistantDTO.nrdPn=CN101234567A&assistantDTO.appSn=1A2B"
            "&assistantDTO.pnSn=3C4D&option=3&urlArray=showCognationInfoAC%21showCognationList%2C"
            "showQuotationLiteraAC%21showAllLitera%2CshowCompareLiteraAC%21showCompareLitera%2C"
            "searchLawStateAC%21showResultListLawState%2CshowProposerBasicInfoAC"
            "&actionUrl=searchLawStateAC%21showResultListLawState&wee.bizlog.modulelevel=0200608");
}

// The helper's reports as the PSS adapter takes them: a status report goes
// on to its controller under its case, a pause answered there reaches its
// work bits; the final report marks the handed-over bits and statuses.
TEST_P(PssCaseTest, HelperReportsAreRelayed) {
  auto& s = ThreadAdapterState();
  const auto adapter = NewCase({{"URL", kKeys}}, wtDownDoc | wtDownDocFrontPage);
  const std::string id = s.g_CaseInfo->ID();
  controller->reports.clear();
  controller->answer = 0;  // pause
  int32_t work = wtDownDoc | wtDownDocFrontPage;
  adapter->Report(11, id, 0, work, "[WN_DownDoc]:1/3");
  ASSERT_EQ(controller->reports.size(), 1u);
  EXPECT_EQ(controller->reports[0].id, id);
  EXPECT_EQ(controller->reports[0].status, "[WN_DownDoc]:1/3");
  EXPECT_EQ(s.g_lngWorkType, 0);

  s.g_lngWorkType = wtDownDoc | wtDownDocFrontPage;
  controller->answer.reset();
  work = wtDownDoc | wtDownDocFrontPage;
  adapter->Report(modCommon::kOtherSiteFinal, id, wtDownDoc | wtDownDocFrontPage, work, "20");
  EXPECT_EQ(s.g_ret & (wtDownDoc | wtDownDocFrontPage), wtDownDoc | wtDownDocFrontPage);
  EXPECT_EQ(s.g_CaseInfo->DocStatusID() + s.g_CaseInfo->DocFStatusID(), "11");
  EXPECT_EQ(controller->reports.size(), 1u);  // the final report is not passed on
}

// The EPO_OPS helper as a script: it reports each page it fetches to its
// parent, stops when told, and ends as the row says.
enum class HelperEnd { kFinalReport, kRaise, kNoFinalReport };
struct HelperScript {
  HelperEnd end = HelperEnd::kFinalReport;
  int32_t done = -1;  // the done bits of the final report; -1: all it was asked for
  std::string statuses;
  // What it did.
  int created = 0, inits = 0, runs = 0, pages = 0;
  int32_t told = 0;  // the last answer that stopped it
};
HelperScript g_helper;

class ScriptedHelper : public testsupport::StubSiteServer {
 public:
  ScriptedHelper() { ++g_helper.created; }
  int32_t Init(apt::Proxy controller, const std::string&, const std::string&, const std::string&,
               const std::string&, const std::string&, const std::string&, const std::string&) override {
    parent_ = std::move(controller);
    ++g_helper.inits;
    return 0;
  }
  void BeginWork(int32_t, const std::string& id, int32_t work, apt::Proxy) override {
    ++g_helper.runs;
    int32_t answer = wtReportStatus;
    for (int page = 1; page <= 3; ++page) {
      answer = wtReportStatus;
      Report(11, id, 0, answer, "[WN_DownDoc]:" + std::to_string(page) + "/3");
      if (answer == 0 || answer == wtStopWork) {
        g_helper.told = answer;
        break;
      }
      ++g_helper.pages;
    }
    if (g_helper.end == HelperEnd::kRaise) com::Raise(1001, "clsEPO_OPSServer", "OPS refused");
    if (g_helper.end == HelperEnd::kNoFinalReport) return;
    const bool stopped = g_helper.told != 0 || answer == 0;
    int32_t workType = stopped ? answer : work;
    const int32_t done = stopped ? 0 : (g_helper.done < 0 ? work : g_helper.done);
    Report(modCommon::kOtherSiteFinal, id, done, workType, stopped ? "" : g_helper.statuses);
  }

 private:
  void Report(int32_t site, const std::string& id, int32_t done, int32_t& workType, const std::string& status) {
    parent_.Call<clsReportTarget>([&](clsReportTarget& p) { p.Report(site, id, done, workType, status); });
  }
  apt::Proxy parent_;
};

// The document and front page come only from the helper's final report: a
// helper that fails or ends without it leaves the case in error, a stop
// answered to its progress reaches it, and the next case reuses it.
TEST_P(PssCaseTest, DocumentsByTheHelper) {
  constexpr int32_t kHanded = wtDownDoc | wtDownDocFrontPage;
  struct Row {
    const char* name;
    HelperEnd end;
    int32_t done;
    std::string statuses;
    const char* stopAt;  // the progress report answered with a stop; "" for none
    // Afterwards: DownloadStatusID|DocStatusID|DocFStatusID, a part of
    // ErrInfo ("" for an empty one), pages fetched and runs of the helper.
    std::string columns;
    std::string errInfo;
    int pages, runs;
  };
  const Row rows[] = {
      {"both fetched", HelperEnd::kFinalReport, -1, "20", "", "8|1|1", "", 3, 1},
      {"the document failed", HelperEnd::kFinalReport, wtDownDocFrontPage, "52", "", "3|3|1",
       "[WN_DownDoc]:[Err_Download]", 3, 1},
      // Each undone item hands both over again.
      {"the helper raised", HelperEnd::kRaise, -1, "", "", "3||", "[WN_DownDoc]:OPS refused", 6, 2},
      {"no final report", HelperEnd::kNoFinalReport, -1, "", "", "3||", "[WN_DownDoc]:[Err_Download]", 6, 2},
      {"a stop during the download", HelperEnd::kFinalReport, -1, "20", "[WN_DownDoc]:2/3", "8||", "", 1, 1},
  };
  Serve(kBase);
  // The real class is back for the tests after this one.
  struct HelperRegistered {
    HelperRegistered() {
      com::ClassRegistry::Instance().Register(modCommon::GetServerProgID(11),
                                              [] { return std::make_shared<ScriptedHelper>(); });
    }
    ~HelperRegistered() {
      com::ClassRegistry::Instance().Register(modCommon::GetServerProgID(11),
                                              [] { return std::make_shared<adapters::clsEPO_OPSServer>(); });
    }
  } const registered;
  const auto adapter = adaptertest::CreateAdapter(kClass);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    g_helper = HelperScript{row.end, row.done, row.statuses};
    controller->answerTo.reset();
    if (*row.stopAt) controller->answerTo = row.stopAt;
    const std::string id = StoreNewCase(2, {{"URL", kKeys}, {"IPNO", "CN200910123456.7"}});
    auto& s = ThreadAdapterState();
    s.g_lngSite = 2;
    s.g_strQueryOrIPID = id;
    s.g_lngWorkType = kHanded;
    s.g_WorkOrder = {wtDownDoc, wtDownDocFrontPage};
    adapter->DoWork();
    EXPECT_EQ(StoredColumn(id, "DownloadStatusID") + "|" + StoredColumn(id, "DocStatusID") + "|" +
                  StoredColumn(id, "DocFStatusID"),
              row.columns);
    const std::string errInfo = StoredColumn(id, "ErrInfo");
    if (row.errInfo.empty()) {
      EXPECT_EQ(errInfo, "");
    } else {
      EXPECT_EQ(adaptertest::CountOf(errInfo, row.errInfo), 1u) << errInfo;
    }
    EXPECT_EQ(g_helper.pages, row.pages);
    EXPECT_EQ(g_helper.runs, row.runs);
    EXPECT_EQ(g_helper.told, *row.stopAt ? wtStopWork : 0);
    // Made and initialised by the first case; every later case reuses it.
    EXPECT_EQ(g_helper.created + g_helper.inits, &row == rows ? 2 : 0);
  }
}

class PssWalkTest : public adaptertest::WalkWorld {
 protected:
  void SetUp() override {
    WalkWorld::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ThreadAdapterState().g_lngSite = 2;
    ThreadAdapterState().g_Site->SetID("2");
  }
};

TEST_P(PssWalkTest, ResultListOverTwoPages) {
  site.On({.path = "/sipopublicsearch/search/results_2.html"},
          testsupport::Reply::Ok(adaptertest::SiteFixture("pss", "results_2.html")));
  ThreadAdapterState().g_Site->SetPageInterval("1500");
  ShowPage(adaptertest::SiteFixture("pss", "results_1.html"), "/sipopublicsearch/search/results_1.html");
  const uint32_t before = clock.TickCount();
  WalkWith(kClass, wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_EQ(Stored("CN200910123456.7", "AppNO, Name, PubNO, URL, CountryCode"),
            "200910123456.7|一种数据传输方法|CN101234567A|" + kKeys + "|20");
  EXPECT_EQ(Stored("US12345678", "CaseTypeID, CountryCode"), "99|US");
  ASSERT_EQ(browser->Clicks().size(), 1u);
  EXPECT_EQ(browser->LocationURL(), site.Url("/sipopublicsearch/search/results_2.html"));
  EXPECT_GE(clock.TickCount() - before, 1500u);

  // Page 2: an item without nrdAn fails the page; the other is stored, no click.
  WalkWith(kClass, wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_EQ(Count("IPNO = 'CN200810999999.1'"), "1");
  ASSERT_EQ(controller->reports.size(), 2u);
  EXPECT_EQ(controller->reports[1].ret, wtFailedGetList);
  EXPECT_EQ(browser->Clicks().size(), 1u);
  EXPECT_NE(EngineLog().find(" clsPSSServer:Save List Item Failed, strTemp: "), std::string::npos);

  // A page whose only link is not exactly the next-page text is not paged on.
  ShowPage(adaptertest::SiteFixture("pss", "results_last.html"), "/sipopublicsearch/search/results_3.html");
  WalkWith(kClass, wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_EQ(Count("IPNO = 'CN201010000001.1'"), "1");
  EXPECT_EQ(browser->Clicks().size(), 1u);

  // A page without the list.
  ShowPage("<html><body><p>none</p></body></html>", "/sipopublicsearch/search/empty.html");
  WalkWith(kClass, wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_NE(EngineLog().find("div resultlistDIV Is Nothing;SiteID:2;QueryID:"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, PssCaseTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);
INSTANTIATE_TEST_SUITE_P(Sqlite, PssWalkTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
