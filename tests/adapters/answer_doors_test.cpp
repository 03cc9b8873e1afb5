// Every way a case comes to a site (case add by each number the site takes,
// a result list's row) against the site's recorded answer about the case's
// own document and about another: the own answer finishes the case, the
// other is refused naming both, nothing of it is stored, and the answer's
// own numbers are still free for a case of their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bll/bll_main.h"
#include "host/base_directory.h"
#include "host/commands.h"
#include "tests/adapters/base_database.h"
#include "tests/adapters/case_world.h"
#include "tests/adapters/epo_ops_world.h"
#include "tests/adapters/site_rows.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::Reply;

// One site as it answers every case of the test with one recorded answer.
enum class Answer {
  kOpsEp2400812,
  kOpsCn1345678,      // an old Chinese record: CN1345678A and its grant CN100456789C, application CN200410012345
  kOpsDe2007,         // DE102007031234A1, application DE 10 2007 031 234
  kOpsDe2020,         // DE102020031234A1, application DE 10 2020 031 234, which the service writes DE202010031234
  kOpsDeModel2010,    // the utility model DE202010031234U1, application DE 20 2010 031 234 (DE201020031234)
  kGoogleIntl,
  kGoogleMetadata,
  kGoogleGrantOlder,        // the older layout's page of the grant US6000000
  kGooglePublicationOlder,  // the older layout's page of the publication US 2010/0268739 A1
  kJapanesePaj,
  kUsGrant,
  kUsPublication,
  kSipoInvention,
  kKoreanBiblio,
  kAustralianDetails,
  kIndianStatus,
  kIndianPublished,
  kTaiwanChinese,
  kTaiwanEnglish,
  kWipoPctBiblio,
  kCprsDetail,
  kPssAbstract,
  kCanadianSummary,
  kPatentLensFront,
  kHongKongRecord,
  kCniprRecord,
  kEpoBiblio,
  kRegisterMaster,
  kDocumentSearchBiblio,
  kSoopatDetail,
  kInnojoyRecord,
};

struct Door {
  const char* name;
  int32_t site;
  Answer answer;
  std::vector<std::string> added;                            // case add's options; empty: listed
  std::vector<std::pair<std::string, std::string>> listed;  // the row a result list stores
  const char* ownName;   // the answer's title when it is the case's; nullptr: about another
  const char* answered;  // about another: the answer's number the refusal names
  std::vector<std::string> freed = {};  // about another: a number of the answer, a new case after
};

class AnswerDoors : public ::testing::Test {
 protected:
  void SetUp() override {
    brivo::host::InitBaseDirectory(base);
    for (const char* setting : {"USPatFTServer", "USAppFTServer", "USImageServer"})
      Exec("UPDATE SystemConfig SET Value = '" + server.Url("") + "' WHERE NameE = '" + setting + "'");
    Exec("UPDATE Site SET URL = '" + server.Url("/") + "' WHERE ID = 250");
    Exec("UPDATE Site SET PageURL = '" + server.Url("/PA1/search.ipdl") + "' WHERE ID = 60");
    Exec("UPDATE Site SET URL = 'HTTP://" + server.HostPort() + adaptertest::kRest + "' WHERE ID = 11");
    for (const char* setting :
         {"SIPOSearchServer", "SIPOLawStatusServer", "SIPOImageServer", "AUPOServer", "INPOServer", "HKPORegister"})
      Exec("UPDATE SystemConfig SET Value = '" + server.Url("") + "' WHERE NameE = '" + setting + "'");
    Exec("UPDATE Site SET PageURL = '" + server.Url("/pateng/biblio/biblioFrame.do") + "' WHERE ID = 70");
    Exec("UPDATE Site SET URL = '" + server.Url("/") + "' WHERE ID IN (200, 201)");
    Exec("UPDATE Site SET URL = '" + server.Url("/sipopublicsearch/") + "' WHERE ID = 2");
    Exec("UPDATE Site SET URL = '" + server.Url("/") + "', PageURL = '" + server.Url("/search!doDetailSearch.action") +
         "', LoginURL = '" + server.Url("/login!login.action") + "', LoginPostData = 'demo:s3cret' WHERE ID = 5");
    Exec("UPDATE Site SET URL = '" + server.Url("/") + "' WHERE ID IN (251, 252)");
    for (const char* setting : {"CNIPRPictureServer", "DEPATISnetServer", "DPMARegisterServer"})
      Exec("UPDATE SystemConfig SET Value = '" + server.Url("") + "' WHERE NameE = '" + setting + "'");
    Exec("UPDATE Site SET URL = '" + server.Url("/Search/cnTableSearch.html") + "', PageURL = '" +
         server.Url("/Search/CN/Detail.aspx") + "' WHERE ID = 7");
    server.On({.method = "POST", .path = "/3.2/auth/accesstoken"},
              Reply::Ok(adaptertest::SiteFixture("epo_ops", "token.json"), "application/json"));
    std::istringstream login(std::string(adaptertest::kOpsLogin) + "\n");
    std::streambuf* saved = std::cin.rdbuf(login.rdbuf());
    EXPECT_EQ(Brivo({"site", "set-login", "11"}), 0) << out;
    std::cin.rdbuf(saved);
  }
  void Exec(const std::string& sql) const { adaptertest::BaseExec(base, sql); }
  std::string Query(const std::string& sql) const { return adaptertest::BaseValue(base, sql); }
  int Brivo(std::vector<std::string> args) {
    args.insert(args.end(), {"--base", base});
    std::ostringstream o, e;
    const int code = brivo::host::RunBrivo(args, o, e);
    out = o.str() + e.str();
    return code;
  }
  void Page(const std::string& method, const std::string& path, const std::string& page,
            std::optional<std::string> query = std::nullopt) {
    server.On({.method = method, .path = path, .query = query},
              Reply::Ok(adaptertest::SitePage(page, server.Url("")), "text/html"));
  }
  // Every request of the site gets the answer; the site that names its
  // page by the case's number answers there.
  void Serve(Answer answer, const std::string& number) {
    server.ClearRoutes();
    server.On({.method = "POST", .path = "/3.2/auth/accesstoken"},
              Reply::Ok(adaptertest::SiteFixture("epo_ops", "token.json"), "application/json"));
    switch (answer) {
      case Answer::kOpsEp2400812:
      case Answer::kOpsCn1345678:
      case Answer::kOpsDe2007:
      case Answer::kOpsDe2020:
      case Answer::kOpsDeModel2010: {
        const char* record = answer == Answer::kOpsEp2400812   ? "full_cycle_ep_other.xml"
                             : answer == Answer::kOpsCn1345678 ? "full_cycle_cn.xml"
                             : answer == Answer::kOpsDe2007    ? "full_cycle_de.xml"
                             : answer == Answer::kOpsDe2020    ? "full_cycle_de_2020.xml"
                                                               : "full_cycle_de_u_2010.xml";
        for (const char* by : {"publication", "application"})
          server.On({.method = "POST", .path = std::string(adaptertest::kRest) + "published-data/" + by +
                                                 "/epodoc/full-cycle"},
                    Reply::Ok(adaptertest::SiteFixture("epo_ops", record), "application/xml"));
        return;
      }
      case Answer::kGoogleIntl:
      case Answer::kGoogleMetadata:
      case Answer::kGoogleGrantOlder:
      case Answer::kGooglePublicationOlder: {
        const std::string page = answer == Answer::kGoogleIntl         ? "google/case_intl.html"
                                 : answer == Answer::kGoogleMetadata   ? "google/case_metadata.html"
                                 : answer == Answer::kGoogleGrantOlder ? "google/case_metadata_grant.html"
                                                                       : "google/case_metadata_publication.html";
        server.On({.path = "/patents/" + number}, Reply::Ok(adaptertest::SitePage(page, server.Url("")), "text/html"));
        return;
      }
      case Answer::kJapanesePaj:
        for (const auto& [method, path, file] : std::vector<std::tuple<std::string, std::string, std::string>>{
                 {"GET", "/PA1/search.ipdl", "search.html"},
                 {"POST", "/PA1/result.ipdl", "result_frames.html"},
                 {"GET", "/PA1/list.ipdl", "list.html"},
                 {"POST", "/PA1/record.ipdl", "record.html"},
                 {"POST", "/PA1/paj.ipdl", "paj_frames.html"},
                 {"GET", "/PA1/menu.ipdl", "menu.html"},
                 {"GET", "/PA1/abstract.ipdl", "abstract.html"}})
          Page(method, path, "jp_ipdl/" + file);
        return;
      case Answer::kUsGrant:
      case Answer::kUsPublication: {
        const std::string page = answer == Answer::kUsGrant ? "us_patft/case.html" : "us_appft/case.html";
        server.OnHandler({.path = "/netacgi/nph-Parser"}, [page](const testsupport::RecordedRequest& request) {
          if (request.query.find("Query=") != std::string::npos)
            return Reply::Ok(adaptertest::SiteFixture("us_patft", "no_hits.html"));
          return Reply::Ok(adaptertest::SiteFixture(page.substr(0, page.find('/')), page.substr(page.find('/') + 1)));
        });
        return;
      }
      case Answer::kSipoInvention:
        Page("GET", "/sipo/zljs/hyjs-yx-new.jsp", "sipo/invention.html");
        return;
      case Answer::kKoreanBiblio:
        Page("POST", "/pateng/biblio/biblioFrame.do", "kr_po/search_answer.html");
        Page("GET", "/pateng/biblio/biblioMain.jsp", "kr_po/biblio.html");
        Page("GET", "/pateng/biblio/biblioTop.jsp", "kr_po/top.html");
        return;
      case Answer::kAustralianDetails:
        Page("GET", "/ols/auspat/applicationDetails.do", "au_po/details.html");
        return;
      case Answer::kIndianStatus:
        Page("GET", "/patentsearch/GrantedSearch/ReportProjectPopUp.aspx", "in_po/granted.html");
        Page("GET", "/patentsearch/Search/index.aspx", "in_po/search_index.html");
        Page("POST", "/patentsearch/Search/index.aspx", "in_po/status_report.html");
        return;
      case Answer::kIndianPublished:  // no granted page: the published application's
        Page("GET", "/patentsearch/GrantedSearch/ReportProjectPopUp.aspx", "in_po/error_page.html");
        Page("GET", "/patentsearch/PublishedSearch/publishApplicationNumber.aspx", "in_po/published.html");
        return;
      case Answer::kTaiwanChinese:
      case Answer::kTaiwanEnglish: {
        const bool chinese = answer == Answer::kTaiwanChinese;
        Page("GET", "/", chinese ? "tw_po/start.html" : "tw_po/start_en.html");
        Page("GET", chinese ? "/twpat/form.jsp" : "/twpat/form_en.jsp",
             chinese ? "tw_po/form.html" : "tw_po/form_en.html");
        Page("POST", chinese ? "/twpat/search.jsp" : "/twpat/search_en.jsp",
             chinese ? "tw_po/answer_list.html" : "tw_po/detail_en.html");
        Page("GET", "/twpat/record.jsp", "tw_po/record.html");
        Page("GET", "/twpat/announce.jsp", "tw_po/announce.html");
        Page("GET", "/twpat/detail.jsp", "tw_po/detail.html");
        return;
      }
      case Answer::kCprsDetail:
        Page("GET", "/Search/cnTableSearch.html", "cprs/bare.html");
        Page("GET", "/Search/CN/Detail.aspx", "cprs/detail.html");
        for (const auto& [path, file] : std::vector<std::pair<std::string, std::string>>{
                 {"/Search/cnTableSearch.aspx/tableSearch", "table_search.json"},
                 {"/Search/CN/PatentGeneralList.aspx/GetXmlResult", "result_list.json"},
                 {"/Search/CN/getXmlText.aspx/getCName", "city.json"},
                 {"/Search/CN/getXmlText.aspx/getAName", "agency.json"}})
          server.On({.method = "POST", .path = path},
                    Reply::Ok(adaptertest::SiteFixture("cprs", file), "application/json; charset=utf-8"));
        return;
      case Answer::kPssAbstract:
        server.On({.method = "POST", .path = "/sipopublicsearch/portal/paramRewriter-paramEncode.shtml"},
                  Reply::Ok(adaptertest::SiteFixture("pss", "param_encode.json")));
        Page("GET", "/sipopublicsearch/search/showAbstractInfo-viewAbstractInfo.shtml", "pss/abstract.html");
        return;
      case Answer::kCanadianSummary:  // the page at the case's own address
        for (const char* page : {"summary", "claims"})
          Page("GET", "/opic-cipo/cpd/eng/patent/" + number.substr(2) + "/" + page + ".html",
               "ca_cpd/" + std::string(page) + ".html");
        return;
      case Answer::kPatentLensFront:
        Page("GET", "/patentlens/frontpage.html", "patentlens/frontpage.html");
        return;
      case Answer::kHongKongRecord:
        for (const auto& [path, file] : std::vector<std::pair<std::string, std::string>>{
                 {"/patent/register.jsp", "register_frames.html"}, {"/patent/fssr01500.jsp", "record.html"}})
          server.On({.path = path},
                    Reply::Ok(adaptertest::SiteFixture("hk_po", file), "text/html; charset=big5"));
        return;
      case Answer::kWipoPctBiblio:
        Page("GET", "/patentscope/search/en/detail.jsf", "wipo/pct_biblio.html");
        return;
      case Answer::kCniprRecord:
        server.On({.path = "/index.jsp"}, Reply::Ok(adaptertest::SitePage("cnipr/index.html", server.Url("")))
                                              .SetCookie("JSESSIONID=S1; Path=/"));
        Page("POST", "/login!login.action", "cnipr/login_success.json");
        Page("POST", "/search!doDetailSearch.action", "cnipr/record.html");
        return;
      case Answer::kEpoBiblio:
        server.On({.path = "/publicationDetails/biblio"},
                  Reply::Ok(adaptertest::SitePage("epo/biblio.html", server.Url("")), "text/html")
                      .SetCookie("JSESSIONID=5E1A77C0D2; Path=/"));
        return;
      case Answer::kRegisterMaster:
        Page("GET", "/DPMAregister/pat/register", "de_dpma/register.html");
        return;
      case Answer::kDocumentSearchBiblio:
        Page("GET", "/DepatisNet/depatisnet", "de_depa/case.html");
        return;
      case Answer::kSoopatDetail: {  // the page at the case's own address
        std::string digits = number.starts_with("CN") ? number.substr(2) : number;
        Page("GET", "/Patent/" + digits.substr(0, std::min<std::size_t>(12, digits.find('.'))), "soopat/detail.html");
        return;
      }
      case Answer::kInnojoyRecord:
        for (const auto& [action, file] : std::vector<std::pair<std::string, std::string>>{
                 {"Search", "search.json"}, {"loadFullText", "fulltext.json"}, {"loadLegal", "legal.json"},
                 {"loadFamily", "family.json"}}) {
          const std::string named = "\"Action\":\"" + action + "\"";
          server.On({.method = "POST",
                     .path = "/client/interface.aspx",
                     .when = [named](const testsupport::RecordedRequest& r) {
                       return r.body.find(named) != std::string::npos;
                     }},
                    Reply::Ok(adaptertest::SitePage("innojoy/" + file, server.Url("")), "text/plain; charset=utf-8")
                        .Gzip());
        }
        server.On({.path = "/client/CrossDomain.aspx"},
                  Reply::Ok(adaptertest::SiteFixture("innojoy", "relation.json"), "text/plain"));
        return;
    }
  }

  testsupport::TempDir work;
  std::string base = work / "base";
  testsupport::FixtureServer server;
  testsupport::FastClock fast{20};
  testsupport::ScopedClock scoped{fast};
  std::string out;
};

TEST_F(AnswerDoors, EverySiteEveryDoorOwnAnswerAndAnother) {
  const Door doors[] = {
      // Site 11: by publication or application; the service's record of EP2400812A1.
      {"11 --pub, own", 11, Answer::kOpsEp2400812, {"--pub", "EP 2400812 A1"}, {}, "Lamp holder with a bayonet ring", ""},
      {"11 --pub, own without kind code", 11, Answer::kOpsEp2400812, {"--pub", "EP2400812"}, {},
       "Lamp holder with a bayonet ring", ""},
      {"11 --pub, another EP", 11, Answer::kOpsEp2400812, {"--pub", "EP1234567"}, {}, nullptr, "EP2400812A1",
       {"--app", "EP 11 170 977"}},
      {"11 --pub, another EP grant", 11, Answer::kOpsEp2400812, {"--pub", "EP1111111B1"}, {}, nullptr, "EP2400812A1",
       {"--app", "EP 11 170 977"}},
      {"11 --pub, a JP publication", 11, Answer::kOpsEp2400812, {"--pub", "JP 2005-123456 A"}, {}, nullptr,
       "EP2400812A1", {"--app", "EP 11 170 977"}},
      {"11 --pub, a US grant", 11, Answer::kOpsEp2400812, {"--pub", "US 7,654,321 B2"}, {}, nullptr, "EP2400812A1",
       {"--app", "EP 11 170 977"}},
      {"11 --app, own", 11, Answer::kOpsEp2400812, {"--app", "EP 11 170 977"}, {}, "Lamp holder with a bayonet ring",
       ""},
      {"11 --app, another", 11, Answer::kOpsEp2400812, {"--app", "EP 08 012 345.6"}, {}, nullptr, "EP20110170977",
       {"--pub", "EP2400812A1"}},
      {"11 list, own", 11, Answer::kOpsEp2400812, {},
       {{"IPNO", "EP2400812"}, {"PubNO", "EP2400812"}, {"AppNO", "EP20110170977"}}, "Lamp holder with a bayonet ring",
       ""},
      {"11 list, another", 11, Answer::kOpsEp2400812, {},
       {{"IPNO", "EP1234567"}, {"PubNO", "EP1234567"}, {"AppNO", "EP20080012345"}}, nullptr, "EP2400812A1"},
      // Site 11, an old Chinese record holding the grant under a number of its own.
      {"11 --pub, the Chinese publication", 11, Answer::kOpsCn1345678, {"--pub", "CN1345678A"}, {}, "Food container with steam valve",
       ""},
      {"11 --pub, the Chinese grant", 11, Answer::kOpsCn1345678, {"--pub", "CN100456789C"}, {}, "Food container with steam valve", ""},
      {"11 --app, the Chinese application", 11, Answer::kOpsCn1345678, {"--app", "CN200410012345"}, {},
       "Food container with steam valve", ""},
      {"11 --pub, another Chinese publication", 11, Answer::kOpsCn1345678, {"--pub", "CN101234567A"}, {}, nullptr,
       "cn1345678A", {"--pub", "CN1345678A"}},
      {"11 --pub, another Chinese utility model", 11, Answer::kOpsCn1345678, {"--pub", "CN201234567U"}, {}, nullptr,
       "cn1345678A"},
      {"11 --pub, another Chinese grant in its groups", 11, Answer::kOpsCn1345678, {"--pub", "CN 102 999 999 B"}, {},
       nullptr, "cn1345678A"},
      {"11 --pub, another old Chinese grant", 11, Answer::kOpsCn1345678, {"--pub", "CN100456780C"}, {}, nullptr,
       "cn1345678A"},
      {"11 --app, an older Chinese application", 11, Answer::kOpsCn1345678, {"--app", "CN 97 1 12346"}, {}, nullptr,
       "CN200410012345", {"--app", "CN200410012345"}},
      {"11 --app, an older Chinese application in the service's form", 11, Answer::kOpsCn1345678,
       {"--app", "CN19971012346"}, {}, nullptr, "CN200410012345"},
      {"11 list, another Chinese grant of another application", 11, Answer::kOpsCn1345678, {},
       {{"IPNO", "CN100456780C"}, {"PubNO", "CN100456780C"}, {"AppNO", "CN200410054321"}}, nullptr, "cn1345678A"},
      // Site 11, German applications of every form: the older type and year, the type-first numbers,
      // utility models beside patents, the service's year first.
      {"11 --app, the German application", 11, Answer::kOpsDe2007, {"--app", "DE 10 2007 031 234.5"}, {},
       "Delayed release tablet", ""},
      {"11 --app, an older German application", 11, Answer::kOpsDe2007, {"--app", "DE 195 12 345.6"}, {}, nullptr,
       "DE102007031234", {"--app", "DE 10 2007 031 234"}},
      {"11 --app, the German patent the service writes year first", 11, Answer::kOpsDe2020,
       {"--app", "DE 10 2020 031 234.5"}, {}, "Delayed release tablet", ""},
      {"11 --app, a utility model answered with the patent of its digits", 11, Answer::kOpsDe2020,
       {"--app", "DE 20 2010 031 234.5"}, {}, nullptr, "DE102020031234", {"--pub", "DE102020031234A1"}},
      {"11 --app, a utility model without its check digit", 11, Answer::kOpsDe2020,
       {"--app", "DE 20 2010 031 234"}, {}, nullptr, "DE102020031234", {"--app", "DE 10 2020 031 234"}},
      {"11 --app, the utility model", 11, Answer::kOpsDeModel2010, {"--app", "DE 20 2010 031 234.5"}, {},
       "Clamp for a bicycle rack", ""},
      {"11 --app, a patent answered with the utility model of its digits", 11, Answer::kOpsDeModel2010,
       {"--app", "DE 10 2020 031 234.5"}, {}, nullptr, "DE 20 2010 031 234", {"--app", "DE 20 2010 031 234"}},
      {"11 --app, a utility model whose digits read alike both ways", 11, Answer::kOpsDeModel2010,
       {"--app", "DE202020031234"}, {}, nullptr, "DE 20 2010 031 234"},
      // A utility model stored by an earlier version in the printed digits alone.
      {"11 list, a stored utility model answered with the patent", 11, Answer::kOpsDe2020, {},
       {{"IPNO", "DE202010031234"}, {"AppNO", "DE202010031234"}}, nullptr, "DE102020031234"},
      // Site 250: by the number typed (--ipno) or a result list's row; both layouts.
      {"250 --ipno, own", 250, Answer::kGoogleIntl, {"--ipno", "US7654321B2"}, {}, "Widget with a hinge", ""},
      {"250 --ipno, another US grant", 250, Answer::kGoogleIntl, {"--ipno", "US7654322B2"}, {}, nullptr,
       "US7654321B2"},
      {"250 --ipno, an EP publication", 250, Answer::kGoogleIntl, {"--ipno", "EP2222222A1"}, {}, nullptr,
       "US7654321B2"},
      {"250 list, own", 250, Answer::kGoogleIntl, {},
       {{"IPNO", "US7654321B2"}, {"PubNO", "US7654321B2"}, {"CountryCode", "US"}}, "Widget with a hinge", ""},
      {"250 list, another", 250, Answer::kGoogleIntl, {},
       {{"IPNO", "US7654322B2"}, {"PubNO", "US7654322B2"}, {"CountryCode", "US"}}, nullptr, "US7654321B2"},
      {"250 --ipno, older layout, own", 250, Answer::kGoogleMetadata, {"--ipno", "US5123456"}, {}, "Folding widget",
       ""},
      {"250 --ipno, older layout, another", 250, Answer::kGoogleMetadata, {"--ipno", "US6000001"}, {}, nullptr,
       "US5123456"},
      // A publication before grant and a grant are two documents, whichever layout names each.
      {"250 --ipno, older layout, the publication", 250, Answer::kGooglePublicationOlder,
       {"--ipno", "US20100268739A1"}, {}, "Ink cartridge with a vent", ""},
      {"250 --ipno, older layout, the grant", 250, Answer::kGoogleGrantOlder, {"--ipno", "US6000000"}, {},
       "Extendible method and apparatus for synchronizing files", ""},
      {"250 --ipno, older layout, a publication answered with a grant", 250, Answer::kGoogleGrantOlder,
       {"--ipno", "US20100268739A1"}, {}, nullptr, "6000000", {"--ipno", "US6000000"}},
      {"250 --ipno, older layout, a grant answered with a publication", 250, Answer::kGooglePublicationOlder,
       {"--ipno", "US6000000"}, {}, nullptr, "US2010/0268739A1", {"--ipno", "US20100268739A1"}},
      {"250 --ipno beside --pub, older layout, a publication answered with a grant", 250, Answer::kGoogleGrantOlder,
       {"--pub", "US 2010/0268739 A1", "--ipno", "US20100268739A1"}, {}, nullptr, "6000000"},
      {"250 --ipno beside --reg, older layout, a grant answered with a publication", 250,
       Answer::kGooglePublicationOlder, {"--reg", "6,000,000", "--ipno", "US6000000"}, {}, nullptr,
       "US2010/0268739A1"},
      {"250 --ipno, older layout, a grant answered with another grant", 250, Answer::kGoogleGrantOlder,
       {"--ipno", "US5123456"}, {}, nullptr, "6000000"},
      {"250 --ipno, older layout, a publication answered with another publication", 250,
       Answer::kGooglePublicationOlder, {"--ipno", "US20100268740A1"}, {}, nullptr, "US2010/0268739A1"},
      {"250 list, older layout, the publication", 250, Answer::kGooglePublicationOlder, {},
       {{"IPNO", "US20100268739A1"}, {"PubNO", "US20100268739A1"}, {"CountryCode", "US"}},
       "Ink cartridge with a vent", ""},
      {"250 list, older layout, the grant", 250, Answer::kGoogleGrantOlder, {},
       {{"IPNO", "US6000000"}, {"PubNO", "US6000000"}, {"CountryCode", "US"}},
       "Extendible method and apparatus for synchronizing files", ""},
      {"250 list, older layout, a publication answered with a grant", 250, Answer::kGoogleGrantOlder, {},
       {{"IPNO", "US20100268739A1"}, {"PubNO", "US20100268739A1"}, {"CountryCode", "US"}}, nullptr, "6000000"},
      {"250 list, older layout, a grant answered with a publication", 250, Answer::kGooglePublicationOlder, {},
       {{"IPNO", "US6000000"}, {"PubNO", "US6000000"}, {"CountryCode", "US"}}, nullptr, "US2010/0268739A1"},
      {"250 --ipno, the newer layout's grant for a publication", 250, Answer::kGoogleIntl,
       {"--ipno", "US20100268739A1"}, {}, nullptr, "US7654321B2"},
      // Site 240: a result list's row, the site's own key; the front page of US 7654321 B2.
      {"240 list, own", 240, Answer::kPatentLensFront, {},
       {{"IPNO", "US_7654321_B2"}, {"RegNO", "US_7654321_B2"},
        {"URL", server.Url("/patentlens/patents.html?patnums=US_7654321_B2")}},
       "Widget with a hinge", ""},
      {"240 list, another", 240, Answer::kPatentLensFront, {},
       {{"IPNO", "US_7654322_B2"}, {"RegNO", "US_7654322_B2"},
        {"URL", server.Url("/patentlens/patents.html?patnums=US_7654322_B2")}},
       nullptr, "US 7654321 B2"},
      // Site 60: by the number typed, the site's key or a number.
      {"60 --ipno key, own", 60, Answer::kJapanesePaj, {"--ipno", "JP,2005-123456,A"}, {}, "HINGE ASSEMBLY", ""},
      {"60 --ipno number, own", 60, Answer::kJapanesePaj, {"--ipno", "JP 2005-123456 A"}, {}, "HINGE ASSEMBLY", ""},
      {"60 --ipno key, another", 60, Answer::kJapanesePaj, {"--ipno", "JP,2006-654321,A"}, {}, nullptr,
       "2005-123456"},
      {"60 --ipno grant, another", 60, Answer::kJapanesePaj, {"--ipno", "JP3999999 B2"}, {}, nullptr, "2005-123456"},
      {"60 list, own", 60, Answer::kJapanesePaj, {},
       {{"IPNO", "JP,2005-123456,A"}, {"PubNO", "2005-123456"}, {"CountryCode", "JP"}}, "HINGE ASSEMBLY", ""},
      {"60 list, another", 60, Answer::kJapanesePaj, {},
       {{"IPNO", "JP,2006-654321,A"}, {"PubNO", "2006-654321"}, {"CountryCode", "JP"}}, nullptr, "2005-123456"},
      // Site 30: by the grant (--reg) or a short own number; site 31 by the publication.
      {"30 --reg, own", 30, Answer::kUsGrant, {"--reg", "7654321"}, {}, "Widget with a hinge", ""},
      {"30 --reg, another", 30, Answer::kUsGrant, {"--reg", "6,123,456"}, {}, nullptr, "7,654,321"},
      {"30 --ipno, another", 30, Answer::kUsGrant, {"--ipno", "D51234"}, {}, nullptr, "7,654,321"},
      {"31 --pub, own", 31, Answer::kUsPublication, {"--pub", "20100054321"}, {}, "Gadget stand", ""},
      {"31 --pub, another", 31, Answer::kUsPublication, {"--pub", "US 2010/0012345 A1"}, {}, nullptr, "20100054321"},
      {"30 list, own", 30, Answer::kUsGrant, {},
       {{"IPNO", "7654321"}, {"URL", server.Url("/netacgi/nph-Parser?s1=%227654321%22.PN.")},
        {"RegNO", "7,654,321"}, {"CountryCode", "US"}}, "Widget with a hinge", ""},
      {"30 list, another", 30, Answer::kUsGrant, {},
       {{"IPNO", "6123456"}, {"URL", server.Url("/netacgi/nph-Parser?s1=%226123456%22.PN.")},
        {"RegNO", "6,123,456"}, {"CountryCode", "US"}}, nullptr, "7,654,321"},
      {"31 list, own", 31, Answer::kUsPublication, {},
       {{"IPNO", "20100054321"}, {"URL", server.Url("/netacgi/nph-Parser?s1=%2220100054321%22.PGNR.")},
        {"PubNO", "20100054321"}, {"CountryCode", "US"}}, "Gadget stand", ""},
      {"31 list, another", 31, Answer::kUsPublication, {},
       {{"IPNO", "20100012345"}, {"URL", server.Url("/netacgi/nph-Parser?s1=%2220100012345%22.PGNR.")},
        {"PubNO", "20100012345"}, {"CountryCode", "US"}}, nullptr, "20100054321"},
      // Site 2: a result list's row, the site's keys in its address; the site's record of CN200910123456.7.
      {"2 list, own", 2, Answer::kPssAbstract, {},
       {{"IPNO", "CN200910123456.7"},
        {"URL", "nrdAn=200910123456.7&id=CN200910123456.720090729FM&nrdPn=CN101234567A&appSn=1A2B&pnSn=3C4D&vId=V1"},
        {"PubNO", "CN101234567A"}},
       "一种数据传输方法", ""},
      {"2 list, another", 2, Answer::kPssAbstract, {},
       {{"IPNO", "CN201010654321.5"},
        {"URL", "nrdAn=201010654321.5&id=CN201010654321.520110105FM&nrdPn=CN102345678A&appSn=1A2B&pnSn=3C4D&vId=V1"},
        {"PubNO", "CN102345678A"}},
       nullptr, "CN200910123456.7"},
      // Site 40: a result list's row; the office's summary of CA 2512345.
      {"40 list, own", 40, Answer::kCanadianSummary, {},
       {{"IPNO", "CA2512345"}, {"URL", server.Url("/opic-cipo/cpd/eng/patent/2512345/summary.html")}},
       "WIDGET WITH A HINGE", ""},
      {"40 list, another", 40, Answer::kCanadianSummary, {},
       {{"IPNO", "CA2999999"}, {"URL", server.Url("/opic-cipo/cpd/eng/patent/2999999/summary.html")}}, nullptr,
       "CA 2512345"},
      // Site 7: by the application; the service's record of 200810012345.
      {"7 --app, own", 7, Answer::kCprsDetail, {"--app", "200810012345"}, {}, "一种铰链式连接装置", ""},
      {"7 --app, another", 7, Answer::kCprsDetail, {"--app", "200910054321"}, {}, nullptr, "200810012345"},
      {"7 --app, an older application", 7, Answer::kCprsDetail, {"--app", "CN97112345.X"}, {}, nullptr,
       "200810012345", {"--app", "200810012345"}},
      // Site 20: a result list's row; the service's record of WO2010012345.
      {"20 list, own", 20, Answer::kWipoPctBiblio, {},
       {{"IPNO", "WO2010012345"},
        {"URL", server.Url("/patentscope/search/en/detail.jsf?docId=WO2010012345&recNum=1")}},
       "(EN) CAPSULE WITH A FILTER", ""},
      {"20 list, another", 20, Answer::kWipoPctBiblio, {},
       {{"IPNO", "WO2010099999"},
        {"URL", server.Url("/patentscope/search/en/detail.jsf?docId=WO2010099999&recNum=1")}},
       nullptr, "WO/2010/012345"},
      // Site 1: by the application; the office's page of CN200910123456.7.
      {"1 --app, own", 1, Answer::kSipoInvention, {"--app", "CN200910123456.7"}, {}, "一种铰链装置", ""},
      {"1 --app, another", 1, Answer::kSipoInvention, {"--app", "CN201010654321.5"}, {}, nullptr, "200910123456.7"},
      {"1 --app, an older application", 1, Answer::kSipoInvention, {"--app", "CN97112345.X"}, {}, nullptr,
       "200910123456.7", {"--app", "CN200910123456.7"}},
      {"1 list, another", 1, Answer::kSipoInvention, {},
       {{"IPNO", "201010654321.5"}, {"AppNO", "201010654321.5"},
        {"URL", server.Url("/sipo/zljs/hyjs-yx-new.jsp?recid=CN201010654321.5&leixin=fmzl")}},
       nullptr, "200910123456.7"},
      // Site 70: by the application; the office's record of 10-2005-0012345.
      {"70 --app, own", 70, Answer::kKoreanBiblio, {"--app", "1020050012345"}, {},
       "Hinge assembly for a folding widget", ""},
      {"70 --app, another", 70, Answer::kKoreanBiblio, {"--app", "1020090054321"}, {}, nullptr, "1020050012345"},
      {"70 list, another", 70, Answer::kKoreanBiblio, {},
       {{"IPNO", "KR1020090054321"}, {"AppNO", "1020090054321"},
        {"URL", brivo::clsBllMain::KRPOSearchBody("1020090054321")}},
       nullptr, "1020050012345"},
      // Site 80: by the application; the office's details of 2010201234.
      {"80 --app, own", 80, Answer::kAustralianDetails, {"--app", "2010201234"}, {}, "Widget & hinge assembly", ""},
      {"80 --app, another", 80, Answer::kAustralianDetails, {"--app", "2011100002"}, {}, nullptr, "2010201234"},
      {"80 list, another", 80, Answer::kAustralianDetails, {},
       {{"IPNO", "AU2011100002"}, {"AppNO", "2011100002"},
        {"URL", server.Url("/ols/auspat/applicationDetails.do?applicationNo=2011100002")}},
       nullptr, "2010201234"},
      // Site 110: by the application; the office's status of 1234/DEL/2005.
      {"110 --app, own", 110, Answer::kIndianStatus, {"--app", "1234/DEL/2005"}, {},
       "A PROCESS FOR THE PREPARATION OF A STABLE ENZYME", ""},
      {"110 --app, published, own", 110, Answer::kIndianPublished, {"--app", "1234/DEL/2005"}, {},
       "A PROCESS FOR THE PREPARATION OF A STABLE ENZYME", ""},
      {"110 --app, published, another", 110, Answer::kIndianPublished, {"--app", "4321/DEL/2006"}, {}, nullptr,
       "1234/DEL/2005", {"--app", "1234/DEL/2005"}},
      {"110 --app, published, another office's", 110, Answer::kIndianPublished, {"--app", "567/MUM/2006"}, {},
       nullptr, "1234/DEL/2005", {"--app", "1234/DEL/2005"}},
      {"110 --app, published, a newer application", 110, Answer::kIndianPublished, {"--app", "201647012345"}, {},
       nullptr, "1234/DEL/2005"},
      {"110 list, published, another", 110, Answer::kIndianPublished, {}, {{"IPNO", "1"}, {"AppNO", "4321/DEL/2006"}},
       nullptr, "1234/DEL/2005"},
      // Site 210: a result list's row; the register's record of HK1234567.
      {"210 list, own", 210, Answer::kHongKongRecord, {},
       {{"IPNO", "HK1234567"}, {"PubNO", "1234567"}, {"URL", server.Url("/patent/register.jsp?NO=1234567")}},
       "鉸鏈組件 HINGE ASSEMBLY", ""},
      {"210 list, another", 210, Answer::kHongKongRecord, {},
       {{"IPNO", "HK1234999"}, {"PubNO", "1234999"}, {"URL", server.Url("/patent/register.jsp?NO=1234999")}},
       nullptr, "1234567"},
      {"200 --app, own", 200, Answer::kTaiwanChinese, {"--app", "099101234"}, {}, "鉸鏈組件", ""},
      {"200 --app, another", 200, Answer::kTaiwanChinese, {"--app", "098104321"}, {}, nullptr, "099101234"},
      {"200 list, another", 200, Answer::kTaiwanChinese, {}, {{"IPNO", "TW098104321"}, {"AppNO", "098104321"}},
       nullptr, "099101234"},
      {"201 --app, own", 201, Answer::kTaiwanEnglish, {"--app", "099101234"}, {}, "Hinge assembly", ""},
      {"201 --app, another", 201, Answer::kTaiwanEnglish, {"--app", "098104321"}, {}, nullptr, "099101234"},
      {"201 list, another", 201, Answer::kTaiwanEnglish, {}, {{"IPNO", "TW098104321"}, {"AppNO", "098104321"}},
       nullptr, "099101234"},
      // Site 5: by the application or a result list's row, its stored search; the platform's record of
      // CN201010123456.7.
      {"5 --app, own", 5, Answer::kCniprRecord, {"--app", "CN201010123456.7"}, {}, "一种太阳能热水器", ""},
      {"5 --app, another", 5, Answer::kCniprRecord, {"--app", "CN201110054321"}, {}, nullptr, "CN201010123456.7",
       {"--app", "CN201010123456.7"}},
      {"5 --app, an older application", 5, Answer::kCniprRecord, {"--app", "CN97112345.X"}, {}, nullptr,
       "CN201010123456.7", {"--app", "CN201010123456.7"}},
      {"5 list, own", 5, Answer::kCniprRecord, {},
       {{"IPNO", "CN201010123456.7"}, {"AppNO", "CN201010123456.7"},
        {"URL", "strWhere=%E7%94%B3%E8%AF%B7%E5%8F%B7%3D%28CN201010123456.7%29"}},
       "一种太阳能热水器", ""},
      {"5 list, another", 5, Answer::kCniprRecord, {},
       {{"IPNO", "CN201110054321.6"}, {"AppNO", "CN201110054321.6"},
        {"URL", "strWhere=%E7%94%B3%E8%AF%B7%E5%8F%B7%3D%28CN201110054321.6%29"}},
       nullptr, "CN201010123456.7", {"--app", "CN201010123456.7"}},
      // Site 10: a result list's row with its publication's address; the site's page of EP1234567A1.
      {"10 list, own", 10, Answer::kEpoBiblio, {},
       {{"IPNO", "EP1234567A1"}, {"PubNO", "EP1234567A1"},
        {"URL", server.Url("/publicationDetails/biblio?CC=EP&NR=1234567A1&KC=A1&FT=D")},
        {"Name", "Widget with a hinge"}},  // the list's title: the page has none the site reads
       "Widget with a hinge", ""},
      {"10 list, another", 10, Answer::kEpoBiblio, {},
       {{"IPNO", "EP2222222A1"}, {"PubNO", "EP2222222A1"},
        {"URL", server.Url("/publicationDetails/biblio?CC=EP&NR=2222222A1&KC=A1&FT=D")}},
       nullptr, "EP1234567A1"},
      // Site 50: a hit list's row by the file number; the register's master data of 10 2011 000 001.4.
      {"50 list, own", 50, Answer::kRegisterMaster, {},
       {{"IPNO", "DE102011000001.4"}, {"AppNO", "102011000001.4"},
        {"URL", server.Url("/DPMAregister/pat/register?AKZ=1020110000014")}, {"CountryCode", "DE"}},
       "Hinged widget for doors", ""},
      {"50 list, another", 50, Answer::kRegisterMaster, {},
       {{"IPNO", "DE102012000002.2"}, {"AppNO", "102012000002.2"},
        {"URL", server.Url("/DPMAregister/pat/register?AKZ=1020120000022")}, {"CountryCode", "DE"}},
       nullptr, "102011000001.4"},
      {"50 list, an older file number", 50, Answer::kRegisterMaster, {},
       {{"IPNO", "DE19512345.6"}, {"AppNO", "195 12 345.6"},
        {"URL", server.Url("/DPMAregister/pat/register?AKZ=195123456")}, {"CountryCode", "DE"}},
       nullptr, "102011000001.4"},
      // Site 51: a result basket's row by the publication; the bibliography of DE102013204321A1.
      {"51 list, own", 51, Answer::kDocumentSearchBiblio, {},
       {{"IPNO", "DE102013204321A1"}, {"PubNO", "DE102013204321A1"},
        {"URL", server.Url("/DepatisNet/depatisnet?action=bibdat&docid=DE102013204321A1")}},
       "Hinged widget for doors", ""},
      {"51 list, another", 51, Answer::kDocumentSearchBiblio, {},
       {{"IPNO", "DE102014111111A1"}, {"PubNO", "DE102014111111A1"},
        {"URL", server.Url("/DepatisNet/depatisnet?action=bibdat&docid=DE102014111111A1")}},
       nullptr, "DE102013204321A1"},
      // Site 251: by the application or a result list's row; the detail page of 201010123456.7.
      {"251 --app, own", 251, Answer::kSoopatDetail, {"--app", "CN201010123456.7"}, {}, "一种测试装置", ""},
      {"251 --app, another", 251, Answer::kSoopatDetail, {"--app", "CN201110054321"}, {}, nullptr,
       "201010123456.7", {"--app", "CN201010123456.7"}},
      {"251 --app, an older application", 251, Answer::kSoopatDetail, {"--app", "CN97112345.X"}, {}, nullptr,
       "201010123456.7", {"--app", "CN201010123456.7"}},
      {"251 list, own", 251, Answer::kSoopatDetail, {},
       {{"IPNO", "CN201010123456.7"}, {"AppNO", "201010123456.7"}, {"URL", "Patent/201010123456"}},
       "一种测试装置", ""},
      {"251 list, another", 251, Answer::kSoopatDetail, {},
       {{"IPNO", "CN201110054321.6"}, {"AppNO", "201110054321.6"}, {"URL", "Patent/201110054321"}}, nullptr,
       "201010123456.7", {"--app", "CN201010123456.7"}},
      // Site 252: by the application, its address made from it, or a result list's row; the record of
      // CN201010123456.7.
      {"252 --app, own", 252, Answer::kInnojoyRecord, {"--app", "CN201010123456.7"}, {}, "一种铰链装置", ""},
      {"252 --app, another", 252, Answer::kInnojoyRecord, {"--app", "CN201110054321"}, {}, nullptr,
       "CN201010123456.7", {"--app", "CN201010123456.7"}},
      {"252 --app, an older application", 252, Answer::kInnojoyRecord, {"--app", "CN97112345.X"}, {}, nullptr,
       "CN201010123456.7", {"--app", "CN201010123456.7"}},
      {"252 list, own", 252, Answer::kInnojoyRecord, {},
       {{"IPNO", "CN201010123456.7&fmzl"}, {"AppNO", "CN201010123456.7"}, {"URL", "dn=CN201010123456.7&db=fmzl"}},
       "一种铰链装置", ""},
      {"252 list, another", 252, Answer::kInnojoyRecord, {},
       {{"IPNO", "CN201110054321.6&fmzl"}, {"AppNO", "CN201110054321.6"}, {"URL", "dn=CN201110054321.6&db=fmzl"}},
       nullptr, "CN201010123456.7", {"--app", "CN201010123456.7"}},
  };
  for (const Door& door : doors) {
    SCOPED_TRACE(door.name);
    Exec("DELETE FROM CaseInfo");
    Serve(door.answer, door.added.empty() ? door.listed.front().second : door.added.back());
    std::string id;
    if (door.added.empty()) {
      id = adaptertest::StoreListedCase(base, door.site, door.listed);
    } else {
      std::vector<std::string> add = {"case", "add", "--site", std::to_string(door.site)};
      add.insert(add.end(), door.added.begin(), door.added.end());
      ASSERT_EQ(Brivo(add), 0) << out;
      id = out.substr(0, out.find('\n'));
    }
    const std::string numbers = Query("SELECT IFNULL(AppNO, '') || '|' || IFNULL(PubNO, '') || '|' || "
                                      "IFNULL(RegNO, '') || '|' || IFNULL(IPNO, '') FROM CaseInfo WHERE ID = '" +
                                      id + "'");
    Brivo({"download", id, "--items", "basic"});
    const std::string where = " FROM CaseInfo WHERE ID = '" + id + "'";
    if (door.ownName) {
      EXPECT_NE(out.find(id + "  site " + std::to_string(door.site) + "  Finished"), std::string::npos) << out;
      EXPECT_EQ(Query("SELECT Name" + where), door.ownName);
      continue;
    }
    EXPECT_NE(out.find(id + "  site " + std::to_string(door.site) + "  Error\n    error: The site answered for " +
                       door.answered + ", another document than the case's "),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Status:"), std::string::npos) << out;
    // Nothing of the answer: the case holds its numbers as before, no title, no dates.
    EXPECT_EQ(Query("SELECT IFNULL(AppNO, '') || '|' || IFNULL(PubNO, '') || '|' || IFNULL(RegNO, '') || '|' || "
                    "IFNULL(IPNO, '')" + where),
              numbers);
    EXPECT_EQ(Query("SELECT IFNULL(Name, '') || IFNULL(AppDate, '') || IFNULL(PubDate, '') || IFNULL(Applicant, '')" +
                    where),
              "");
    if (!door.freed.empty()) {
      std::vector<std::string> add = {"case", "add", "--site", std::to_string(door.site)};
      add.insert(add.end(), door.freed.begin(), door.freed.end());
      EXPECT_EQ(Brivo(add), 0) << out;
    }
  }
}

}  // namespace
