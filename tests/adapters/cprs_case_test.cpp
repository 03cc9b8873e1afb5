// The CPRS adapter's case page: the number lookup that writes the case's
// detail-page query string, the detail page, and the basic information read
// from it with the city, agency and claims services.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/adapters/cprs_world.h"

namespace {

using namespace brivo;
using adaptertest::CprsWorld;
using adaptertest::DownMemberRow;
using adaptertest::kCprsInvention;

// Checks how the adapter gets from a bare case number to a filled case record. The lookup posts a
// table search, reads the first hit of the result list and writes a query string into the case's
// URL; the base page is then fetched with that string, and the basic information is read from it.
// Three services supply the city name, the agency name and the full claims, and when one fails the
// value from the page stands. Tests are mostly tables of rows sharing one server, so each row
// clears the request record and sets its replies again.
class CprsCaseTest : public CprsWorld {
 protected:
  // Registers the three addresses of a complete lookup. The replies do not depend on the request
  // body, so a wrong search would still get a hit; the tests compare the recorded body for that
  // reason.
  void ServeLookup(const std::string& tableSearch, const std::string& resultList) {
    Serve("GET", "/Search/cnTableSearch.html", "bare.html");
    Serve("POST", "/Search/cnTableSearch.aspx/tableSearch", tableSearch);
    Serve("POST", "/Search/CN/PatentGeneralList.aspx/GetXmlResult", resultList);
  }
};

// One lookup with the case's numbers before it and the search body, result and URL expected after
// it. The ipno value selects the number searched by: the rows use empty and "0" for the
// application number and "2" for the publication number.
struct LookupRow {
  const char* name;
  const char* ipno;
  const char* appNO;
  const char* pubNO;
  const char* tableSearch;  // replies, "" for none
  const char* resultList;
  std::string searchBody;  // the table search's body
  bool result;
  std::string url;  // the case's URL afterwards
};

TEST_P(CprsCaseTest, NumberLookup) {
  // Every row starts from this URL. A lookup that fails must leave it in place and not blank it or
  // store half a result.
  const std::string old = "?id=old&idk=OLD&t=c";
  // Decoded, the first body searches for "F XX (200810012345/AN)". By publication number,
  // CN101234567A is cut to its first nine characters, CN1012345, and searched under both PN and
  // GN, joined by a plus sign. With no publication number the body is empty, yet the row succeeds
  // because the fixture replies whatever it is sent.
  const LookupRow rows[] = {
      {"by application number, first hit of two", "", "200810012345", "CN101234567A", "table_search.json",
       "result_list.json", "{'strSearchQuery':'F%20XX%20(200810012345%2FAN)'}", true, kCprsInvention},
      {"by application number with a CN prefix, unchanged", "0", "CN200810012345.6", "", "table_search.json",
       "result_list.json", "{'strSearchQuery':'F%20XX%20(CN200810012345.6%2FAN)'}", true, kCprsInvention},
      {"by publication number: its first nine characters twice", "2", "200810012345", "CN101234567A",
       "table_search.json", "result_list.json",
       "{'strSearchQuery':'F%20XX%20(CN1012345%2FPN)%2B(CN1012345%2FGN)'}", true, kCprsInvention},
      {"by publication number without one: an empty body", "2", "200810012345", "", "table_search.json",
       "result_list.json", "", true, kCprsInvention},
      {"no hits", "", "200810012345", "", "table_search_none.json", "result_list.json",
       "{'strSearchQuery':'F%20XX%20(200810012345%2FAN)'}", false, old},
      {"an empty hit list", "", "200810012345", "", "table_search.json", "result_list_empty.json",
       "{'strSearchQuery':'F%20XX%20(200810012345%2FAN)'}", false, old},
      {"a null first hit", "", "200810012345", "", "table_search.json", "result_list_null.json",
       "{'strSearchQuery':'F%20XX%20(200810012345%2FAN)'}", false, old},
      {"a hit list that is no JSON", "", "200810012345", "", "table_search.json", "not_json.html",
       "{'strSearchQuery':'F%20XX%20(200810012345%2FAN)'}", false, old},
      {"the table search fails", "", "200810012345", "", "", "", "{'strSearchQuery':'F%20XX%20(200810012345%2FAN)'}",
       false, old},
  };
  for (const LookupRow& row : rows) {
    SCOPED_TRACE(row.name);
    // The checks below index requests from zero, so those of the previous row must be gone.
    site.ClearRequests();
    Serve("GET", "/Search/cnTableSearch.html", "bare.html");
    // An empty first string marks the row whose table search fails. Handlers outlive a row, so
    // that address is explicitly set to not found; otherwise the earlier row's reply would still
    // answer.
    if (*row.tableSearch) {
      ServeLookup(row.tableSearch, row.resultList);
    } else {
      site.On({.method = "POST", .path = "/Search/cnTableSearch.aspx/tableSearch"}, adaptertest::NotFound());
    }
    // The case is set up before the adapter is created and filled through the pointer kept here,
    // which also shows the URL the adapter writes.
    const auto c = NewCase(old, wtDownBasicInf);
    c->SetIPNO(row.ipno);
    c->SetAppNO(row.appNO);
    c->SetPubNO(row.pubNO);
    const auto adapter = adaptertest::CreateAdapter(adaptertest::kCprsClass);
    EXPECT_EQ(adapter->GetIPUrl(), row.result);
    EXPECT_EQ(c->URL(), row.url);
    // This holds for failing rows too: a failed lookup is told by its false result and the engine
    // log, not by an error on the case.
    EXPECT_EQ(c->ErrInfo(), "");
    const auto requests = site.Requests();
    // Guards the two indexed reads below. Two is the least a row can make: the opening page and
    // the table search, even when the search then fails.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/Search/cnTableSearch.html");
    EXPECT_EQ(requests[1].body, row.searchBody);
    EXPECT_EQ(requests[1].Header("Content-Type"), "application/json");
    EXPECT_EQ(requests[1].Header("User-Agent"), adapters::kUserAgent);
    // The result list is checked only if it was asked for, since a row can end at the table
    // search.
    for (const auto& request : requests) {
      if (request.path == "/Search/CN/PatentGeneralList.aspx/GetXmlResult") {
        EXPECT_EQ(request.body, "{'PageSize':'10', 'PageNumber':'1','_strSearchNo':'999'}");
      }
    }
  }
  // Read once after all rows, as the log gathers entries over the whole loop; at least one failing
  // row must have named this step.
  EXPECT_NE(EngineLog().find("GetIPUrl, GetXmlResult"), std::string::npos);
}

TEST_P(CprsCaseTest, BasePageIsThePageAddressWithTheQueryString) {
  Serve("GET", "/Search/CN/Detail.aspx", "detail.html");
  NewCase(kCprsInvention, wtDownBasicInf);
  const auto adapter = adaptertest::CreateAdapter(adaptertest::kCprsClass);
  EXPECT_EQ(adapter->GetBasePage(), true);
  // The whole record is compared, so the query string must be appended unchanged and nothing else
  // may be requested.
  EXPECT_EQ(Asked(), "GET /Search/CN/Detail.aspx" + kCprsInvention + "\n");
  // The adapter is not created again, which shows that it takes the URL from the current case at
  // each call and keeps no earlier one.
  NewCase("?id=none&idk=NONE&t=c", wtDownBasicInf);
  // This handler names the exact query and so answers for this case in place of the general one on
  // the same path.
  site.On({.path = "/Search/CN/Detail.aspx", .query = "id=none&idk=NONE&t=c"}, adaptertest::NotFound());
  EXPECT_EQ(adapter->GetBasePage(), false);
}

// Plays one page per row with its own set of service replies. The rows cover full success, failing
// and unreadable replies, a design, a foreign number, an old short number and a page with no
// fields.
TEST_P(CprsCaseTest, BasicInformation) {
  // The expected text of the claims document: numbered claims joined by CRLF, with none after the
  // last. When the service fails, only claim 1 from the page itself is expected.
  const std::string claims =
      "1.一种铰链式连接装置，其特征在于包括一个转轴。\r\n2.根据权利要求1所述的装置，其特征在于所述转轴为钢制。\r\n"
      "3.根据权利要求2所述的装置，其特征在于还包括一个垫圈。";
  // With all services answering, city code 11 becomes a name and agency code 11127 becomes a
  // firm's name; without them the codes stay. The case type follows the number: 200810012345 has 1
  // as its fifth digit and gives type 2, 200830012345 has 3 there and gives 4, and the short
  // 98123456 is typed by its third digit, 1, giving 2.
  const struct {
    const char* page;
    // Values the case holds before the run. They show what the page may not overwrite: a
    // publication number in hand stays, and then the publication date is left empty as well.
    std::map<std::string, std::string> given;
    // A service not named here is answered with not found, so an empty map means that all three
    // fail.
    std::map<std::string, std::string> replies;  // "CName", "AName", "Claims" -> fixture
    DownMemberRow row;
  } rows[] = {
      {"detail.html",
       {},
       {{"CName", "city.json"}, {"AName", "agency.json"}, {"Claims", "claims.xml"}},
       {"an invention with its city, agency and claims",
        wtDownBasicInf,
        0,
        {},
        {},
        kCprsInvention,
        {{"Name", "一种铰链式连接装置"},
         {"AppNO", "200810012345"},
         {"AppDate", "2008-03-12"},
         {"PubNO", "CN101234567A"},
         {"PubDate", "2008-09-17"},
         {"Abstract", "本发明公开了一种铰链式连接装置，包括一个转轴。"},
         {"Applicant", "北京铰链科技有限公司"},
         {"ApplicantAddress", "100083 北京市海淀区学院路 30 号"},
         {"NatClass", "E05D3/02"},
         {"IntClass", "E05D3/02;E05D5/10"},
         {"Inventor", "张伟;李娜"},
         {"Priority", "优先权：\tUS60/123,456 2007.03.13"},
         {"Agent", "王刚"},
         {"CityCode", "北京市"},
         {"Agency", "北京三友知识产权代理有限公司 "},
         {"Claims", claims},
         {"CaseTypeID", "2"},
         {"CountryCode", "CN"},
         {"HtmlStatusID", ""}},
        {},
        true,
        ""}},
      {"detail.html",
       {},
       {},
       {"services that fail leave the page's values", wtDownBasicInf, 0, {}, {}, kCprsInvention,
        {{"CityCode", "11"}, {"Agency", "11127"}, {"Claims", "1.一种铰链式连接装置，其特征在于包括一个转轴。"}}, {},
        true, ""}},
      {"detail.html",
       {},
       {{"CName", "not_json.html"}, {"Claims", "claims_broken.xml"}},
       {"a reply that is no JSON and claims that are no XML are logged", wtDownBasicInf, 0, {}, {}, kCprsInvention,
        {{"CityCode", "11"}, {"Claims", "1.一种铰链式连接装置，其特征在于包括一个转轴。"}}, {}, true, ""}},
      {"detail.html",
       {},
       {{"CName", "null_name.json"}},
       {"a null name is trapped: not done, the page not saved", wtDownBasicInf, wtSaveHtmlPage, {}, {},
        kCprsInvention, {{"CityCode", "11"}, {"HtmlStatusID", "3"}}, {}, false, "[WN_DownBasicInf]:"}},
      {"detail.html",
       {},
       {{"Claims", "claims.xml"}},
       {"the saved page is the last reply: the claims document", wtDownBasicInf, wtSaveHtmlPage, {}, {},
        kCprsInvention, {{"HtmlStatusID", "1"}}, {"Page.htm"}, true, ""}},
      {"detail_design.html",
       {},
       {},
       {"a design: placeholders, publication from the grant fields, no claims document", wtDownBasicInf, 0, {},
        {}, "?id=200830012345&idk=CN200830012345Y1&t=c",
        {{"PubNO", "CN300812345D"},
         {"PubDate", "2008-11-05"},
         {"CityCode", ""},
         {"Agency", ""},
         {"Agent", ""},
         {"Claims", "主视图为使用状态。"},
         {"CaseTypeID", "4"}},
        {}, true, ""}},
      {"detail_design.html",
       {{"PubNO", "CN300000001S"}},
       {},
       {"a publication number in hand stays", wtDownBasicInf, 0, {}, {}, kCprsInvention,
        {{"PubNO", "CN300000001S"}, {"PubDate", ""}}, {}, true, ""}},
      {"detail_foreign.html",
       {{"Name", "kept"}},
       {},
       {"a number of another country", wtDownBasicInf, 0, {}, {}, kCprsInvention,
        {{"AppNO", "us12345678"}, {"CaseTypeID", "99"}, {"CountryCode", "us"}, {"Name", "kept"}}, {}, true, ""}},
      {"detail_eight_digits.html",
       {},
       {},
       {"an eight-digit number without its check digit: typed by its 3rd digit", wtDownBasicInf, 0, {}, {},
        kCprsInvention, {{"AppNO", "98123456"}, {"CaseTypeID", "2"}, {"CountryCode", "CN"}}, {}, true, ""}},
      {"bare.html",
       {},
       {},
       {"a page without the fields writes none and is done", wtDownBasicInf, 0, {}, {}, kCprsInvention,
        {{"Name", ""}, {"AppNO", ""}, {"CaseTypeID", "99"}, {"CountryCode", ""}}, {}, true, ""}},
  };
  for (const auto& r : rows) {
    // The server is shared by all rows, so the record is emptied before each one.
    site.ClearRequests();
    // Both services are set on every row, either to a fixture or to not found. Leaving one out
    // would let a reply from an earlier row answer and hide a failure the row expects.
    for (const char* service : {"CName", "AName"}) {
      const auto reply = r.replies.find(service);
      if (reply != r.replies.end()) {
        Serve("POST", "/Search/CN/getXmlText.aspx/get" + std::string(service), reply->second);
      } else {
        site.On({.method = "POST", .path = "/Search/CN/getXmlText.aspx/get" + std::string(service)},
                adaptertest::NotFound());
      }
    }
    // Claims come from the same address without a method name after it and by GET, so they need a
    // handler of their own.
    const auto claimsReply = r.replies.find("Claims");
    if (claimsReply != r.replies.end()) {
      Serve("GET", "/Search/CN/getXmlText.aspx", claimsReply->second);
    } else {
      site.On({.path = "/Search/CN/getXmlText.aspx"}, adaptertest::NotFound());
    }
    PlayWith(r.page, r.given, r.row);
  }
  const std::string log = EngineLog();
  // These two entries come from the rows with unreadable replies and from the trapped null name.
  // They are looked for after the loop because the log is shared, so they do not say which row
  // wrote them.
  EXPECT_NE(log.find("DownBasicInf"), std::string::npos) << log;
  EXPECT_NE(log.find("DownClaims"), std::string::npos) << log;
}

TEST_P(CprsCaseTest, ServicesAreAskedWithTheCodesAsJson) {
  Serve("POST", "/Search/CN/getXmlText.aspx/getCName", "city.json");
  Serve("POST", "/Search/CN/getXmlText.aspx/getAName", "agency.json");
  Serve("GET", "/Search/CN/getXmlText.aspx", "claims.xml");
  // The expected column list is empty here: this run is about the requests sent and the saved
  // page, not the values stored.
  PlayWith("detail.html", {},
           {"all three services", wtDownBasicInf, wtSaveHtmlPage, {}, {}, kCprsInvention, {}, {"Page.htm"}, true, ""});
  const auto requests = site.Requests();
  // Three requests means the services alone, as the detail page is supplied by PlayWith and leaves
  // no entry in the record. Stopping on a mismatch also protects the indexed reads below.
  ASSERT_EQ(requests.size(), 3u);
  // The order is fixed: city, agency, claims. Both codes come from the page and are sent in single
  // quotes, so these bodies must be compared as text and not parsed as strict JSON.
  EXPECT_EQ(requests[0].body, "{'_strCNM':'11'}");
  EXPECT_EQ(requests[1].body, "{'_strANM':'11127'}");
  EXPECT_EQ(requests[2].query, "xmlNum=CN200810012345X1&Ty=3");
  // The claims request is a GET without a body, yet it carries the same content type as the two
  // posts.
  for (const auto& request : requests) EXPECT_EQ(request.Header("Content-Type"), "application/json");
  std::ifstream saved(DownloadFolder() + "/Page.htm", std::ios::binary);
  std::stringstream page;
  page << saved.rdbuf();
  // Claim markup in Page.htm proves that the saved page is the last reply received, the claims
  // document, and not the detail page. Asking the services in another order would change what is
  // saved.
  EXPECT_NE(page.str().find("<claim-text>"), std::string::npos);
}

// Without this the parameterised tests above would have no engine to run on; SQLite is the one
// given.
INSTANTIATE_TEST_SUITE_P(Sqlite, CprsCaseTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
