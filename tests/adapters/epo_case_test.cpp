// The EPO web search adapter over its fixture pages: the bibliographic
// table, the remote-script calls for the first-page clipping and the legal
// events, the family and citation lists over their pages, and the document
// fetched page by page through the viewer with its front page.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "adapters/europe/epo_case_page.h"
#include "adapters/europe/epo_remote_script.h"
#include "adapters/europe/epo_server.h"
#include "dal/state/library_state.h"
#include "platform/regex/regexp.h"
#include "tests/adapters/site_rows.h"

namespace {

using namespace brivo;
using adaptertest::DownMemberRow;

// Plays single items of work, such as the abstract picture or the document, through the EPO
// adapter and compares the stored columns, files, error text and requests with a table row. PlayOn
// puts a case page into the thread's adapter state and passes the row to Play, which the tests
// share. Script calls are checked through the recorded POST requests, and documents through the
// numbered PDF requests of a small viewer. The date, reply and body helpers are also tested
// directly. State left by an earlier item is part of the setup, because the adapter must not
// mistake it for the current case.
constexpr const char* kClass = "clsEPOServer";
// PlayOn fills "{server}" in the page text; in a row's address it stays as a placeholder. kQuery
// repeats the query alone, from which the tests form the addresses of the family and legal-status
// pages.
const std::string kCase = "{server}/publicationDetails/biblio?CC=EP&NR=1234567A1&KC=A1&FT=D";
const std::string kQuery = "CC=EP&NR=1234567A1&KC=A1&FT=D";
// The method is part of this route key because the script calls are posted; the keys that are a
// bare path serve ordinary pages.
const std::string kClippingCall = "POST /dwr/call/plaincall/jsFirstPageClippingHelper.getFirstPageClippingUrl.dwr";
const std::string kLegalCall = "POST /dwr/call/plaincall/jsInpadocDataRetrievalHelper.getLegalData.dwr";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement containing the searched text is
  // not replaced again: "aa" with "a" to "ab" gives "abab". from must not be empty, since an empty
  // text is found at each position.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Adds the case page and the session to the site world, and gives access to the posted requests
// and to the case played last.
class EpoCaseTest : public adaptertest::SiteWorld {
 protected:
  // The case page as the engine leaves it in g_Doc, with an edit of its
  // text; the fetch document holds a page of an earlier item.
  void PlayOn(const std::string& page, const DownMemberRow& row, const std::string& from = "",
              const std::string& to = "") {
    // The address is filled in before the edit, so from is matched against the finished page, and
    // a "{server}" inside to would stay unfilled; the caller has to fill that one.
    std::string text = Replaced(adaptertest::SiteFixture("epo", page), "{server}", site.Url(""));
    // An empty from means no edit, and Replaced cannot take one.
    if (!from.empty()) text = Replaced(text, from, to);
    html::Document doc;
    doc.Write(text);
    ThreadAdapterState().g_Doc = doc;
    html::Document earlier;
    earlier.Write(adaptertest::SiteFixture("epo", "inpadoc.html"));
    ThreadAdapterState().g_HtmlDoc = earlier;
    // A fixed value, so that ClippingCallBody can find the same session in the call's
    // httpSessionId line.
    ThreadAdapterState().g_strSessionID = "7D1C0F2A9B";
    // Comes last because the item reads the documents and the session set above.
    Play(kClass, row);
  }
  // Page fetches by GET are left out, so the count and order are those of the script calls.
  std::vector<testsupport::RecordedRequest> Posts() const {
    std::vector<testsupport::RecordedRequest> posts;
    for (const auto& request : site.Requests())
      if (request.method == "POST") posts.push_back(request);
    return posts;
  }
  // Refers to the case of the latest row; checks after a loop therefore speak of the last row
  // only.
  CaseInfo& Case() const { return *ThreadAdapterState().g_CaseInfo; }
};

// Covers a full table, a sparse one, one that breaks off and a page without any. The sparse page
// has to leave the seeded "earlier" values as they were instead of clearing them, while the
// broken-off page keeps the inventor and application number it had read before it failed.
TEST_P(EpoCaseTest, BibliographicPage) {
  const struct {
    const char* page;
    // A row gives its name, the item, a further kind of work, the routes, files already present,
    // the case address, the expected columns and files, the result, the error text, and finally
    // the columns set beforehand.
    DownMemberRow row;
  } rows[] = {
      {"biblio.html",
       {"the whole table and the abstract after it", wtDownBasicInf, 0, {}, {}, kCase,
        {{"Inventor", "SMITH JOHN [GB]; JONES MARY [DE]"},
         {"Applicant", "WIDGET CORP [US]"},
         {"IntClass", "A61K9/20; A61K31/00"},
         {"NatClass", "A61K9/2054"},
         {"AppNO", "EP20050012345"},
         {"AppDate", "2005-06-07"},
         {"Priority", "GB20040012345 20040608; US20040567890P 20040715"},
         {"Abstract", "A widget has a hinge that turns about its pin."}},
        {}, true, ""}},
      {"biblio_sparse.html",
       {"an international line alone, no application, nothing after the table", wtDownBasicInf, 0, {}, {}, kCase,
        {{"Inventor", "MILLER ANNA [FR]"},
         {"IntClass", "earlier"},
         {"NatClass", "earlier"},
         {"AppNO", "earlier"},
         {"AppDate", ""},
         {"Priority", "FR20070001234 20070105"},
         {"Abstract", "earlier"}},
        {}, true, "", {{"IntClass", "earlier"}, {"NatClass", "earlier"}, {"AppNO", "earlier"},
                       {"Abstract", "earlier"}}}},
      {"biblio_short.html",
       {"the priority row missing: the rows before it stay read", wtDownBasicInf, wtSaveHtmlPage, {}, {}, kCase,
        {{"Inventor", "ROSSI PAOLO [IT]"}, {"AppNO", "EP20090001234"}, {"Priority", ""}, {"HtmlStatusID", "3"}}, {},
        false, "[WN_DownBasicInf]:"}},
      {"no_results.html",
       {"no table", wtDownBasicInf, wtSaveHtmlPage, {}, {}, kCase, {{"Inventor", ""}, {"HtmlStatusID", "3"}}, {},
        false, "[WN_DownBasicInf]:[Err_ParsingFormat]"}},
  };
  for (const auto& r : rows) PlayOn(r.page, r.row);
  // Looks at the page without a table, played last: its failure is noted once and not repeated.
  EXPECT_EQ(adaptertest::CountOf(Case().ErrInfo(), "[Err_ParsingFormat]"), 1u);
  EXPECT_NE(EngineLog().find("ID:" + Case().ID()), std::string::npos);
}

// The last two digits are the day, the two before them the month, and whatever remains is the year
// without padding. So "050607" splits into 05, 06 and 07 and gives "5-06-07", and "1050607" gives
// a three-digit year.
TEST(EpoDates, DigitsFillTheNumberPictureFromTheRight) {
  EXPECT_EQ(adapters::epo::DigitsAsDate("20050607"), "2005-06-07");
  EXPECT_EQ(adapters::epo::DigitsAsDate("1050607"), "105-06-07");
  EXPECT_EQ(adapters::epo::DigitsAsDate("050607"), "5-06-07");
}

TEST_P(EpoCaseTest, RemoteScriptReplies) {
  const struct {
    const char* name;
    std::string reply;
    // An empty text and no value differ: the first is a readable reply saying there is nothing,
    // the second a reply that could not be read. AbstractPicture relies on this, as only the
    // garbled reply leaves an error text.
    std::optional<std::string> result;
  } rows[] = {
      {"clipping address", adaptertest::SiteFixture("epo", "dwr_clipping.txt"),
       "{server}/images/clipping/EP1234567A1.png"},
      {"no clipping", adaptertest::SiteFixture("epo", "dwr_clipping_none.txt"), ""},
      {"blanks around the result", "dwr.engine._remoteHandleCallback('0','0',\"  a b  \");", "a b"},
      {"exception in place of the callback", adaptertest::SiteFixture("epo", "dwr_garbled.txt"), std::nullopt},
      {"callback cut off", "//#DWR-REPLY\r\ndwr.engine._remoteHandleCallback('0','0',\"x\"", std::nullopt},
      {"empty reply", "", std::nullopt},
  };
  // The thread's one regular-expression object, shared with other code through g_Common.
  re::RegExp& re = *ThreadAdapterState().g_Common->g_re();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The fixture is passed as it is on disk, so the expected clipping address still holds
    // "{server}".
    EXPECT_EQ(adapters::epo::RemoteReply(row.reply), row.result);
    // Checked after each reply, the unreadable ones included: a Multiline setting left on would
    // change how later users of the shared object match.
    EXPECT_FALSE(re.Multiline());
  }
  EXPECT_EQ(adapters::epo::Unescaped("a\\tb\\nc\\u00A0d"), "a\tb\r\nc d");
}

TEST(EpoRemoteCall, BodyLines) {
  const adapters::epo::RemoteCall call{"jsInpadocDataRetrievalHelper", "getLegalData", "http://x/inpadoc?CC=EP",
                                       "EP20050012345"};
  // The whole body is compared, so the order of the lines and the line ending after the last one
  // count too. The number 7 is appended directly to the 32 characters of the script session.
  EXPECT_EQ(adapters::epo::RemoteCallBody(call, "S1", "0123456789ABCDEF0123456789ABCDEF", 7),
            "callCount=1\r\npage=http://x/inpadoc?CC=EP\r\nhttpSessionId=S1\r\n"
            "scriptSessionId=0123456789ABCDEF0123456789ABCDEF7\r\nc0-scriptName=jsInpadocDataRetrievalHelper\r\n"
            "c0-methodName=getLegalData\r\nc0-id=0\r\nc0-param0=string:EP20050012345\r\n"
            "c0-param1=boolean:false\r\nbatchId=0\r\n");
}

// The status tells the outcomes apart: 1 for a stored picture, 2 for none, 3 for a refused call. A
// garbled reply also ends in 2 and counts as done, yet leaves a parsing error. The servlet is
// asked only if the case page neither rules a clipping out nor names its address, and a named
// address may have blanks around it.
TEST_P(EpoCaseTest, AbstractPicture) {
  const std::string png = "/images/clipping/EP1234567A1.png";
  const struct {
    const char* from;  // an edit of the case page's scripts
    const char* to;
    DownMemberRow row;
  } rows[] = {
      {"", "",
       {"servlet refused", wtDownAbstractPic, 0, {}, {}, kCase, {{"APicStatusID", "3"}}, {}, false,
        "[WN_DownAbstractPic]:[Err_GetPageDataSend]1,Status:404"}},
      {"", "",
       {"garbled reply: parsing failure, no picture", wtDownAbstractPic, 0,
        {{kClippingCall, "epo/dwr_garbled.txt"}}, {}, kCase, {{"APicStatusID", "2"}}, {}, true,
        "[WN_DownAbstractPic]:[Err_ParsingFormat]"}},
      {"", "",
       {"servlet says none", wtDownAbstractPic, 0, {{kClippingCall, "epo/dwr_clipping_none.txt"}}, {}, kCase,
        {{"APicStatusID", "2"}}, {}, true, ""}},
      {"", "",
       {"servlet gives the clipping", wtDownAbstractPic, 0,
        {{kClippingCall, "epo/dwr_clipping.txt"}, {png, "epo/clipping.png"}}, {}, kCase, {{"APicStatusID", "1"}},
        {"AbstractPic.jpg", "Thumbnail.jpg"}, true, ""}},
      {"var firstPageClippingNotAvailable = false;", "var firstPageClippingNotAvailable = true;",
       {"not available: no call", wtDownAbstractPic, 0, {}, {}, kCase, {{"APicStatusID", "2"}}, {}, true, ""}},
      {"var firstPageClippingUrl = \"\";", "var firstPageClippingUrl = \" {server}/images/clipping/EP1234567A1.png \";",
       {"the page names it", wtDownAbstractPic, 0, {{png, "epo/clipping.png"}}, {}, kCase, {{"APicStatusID", "1"}},
        {"AbstractPic.jpg"}, true, ""}},
  };
  // Runs parallel to rows, so a new row needs its count at the same place. The first four rows
  // call the servlet; the last two are settled by the page's own scripts.
  const size_t posts[] = {1, 1, 1, 1, 0, 0};
  for (size_t k = 0; k < std::size(rows); ++k) {
    // Posts counts the whole request log, so each row has to start with an empty one.
    site.ClearRequests();
    // PlayOn fills the address only in the page, not in the replacement text.
    const std::string to = Replaced(rows[k].to, "{server}", site.Url(""));
    PlayOn("biblio.html", rows[k].row, rows[k].from, to);
    EXPECT_EQ(Posts().size(), posts[k]) << rows[k].row.name;
  }
}

// The call carries the case page's document id, whatever page an earlier
// item left in the fetch document, and the session the base page opened.
TEST_P(EpoCaseTest, ClippingCallBody) {
  PlayOn("biblio.html", {"call", wtDownAbstractPic, 0, {{kClippingCall, "epo/dwr_clipping_none.txt"}}, {}, kCase,
                         {{"APicStatusID", "2"}}, {}, true, ""});
  const auto posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  const std::string& body = posts[0].body;
  // The leading line break ties the match to a whole line of the body, so a longer name ending in
  // "page" would not do.
  EXPECT_NE(body.find("\r\npage=" + site.Url("/publicationDetails/biblio?" + kQuery) + "\r\n"), std::string::npos)
      << body;
  EXPECT_NE(body.find("\r\nhttpSessionId=7D1C0F2A9B\r\n"), std::string::npos) << body;
  // The document id is "EP1234567 (A1)" with the blank and both brackets percent-encoded.
  EXPECT_NE(body.find("\r\nc0-param0=string:EP1234567%20%28A1%29\r\n"), std::string::npos) << body;
  // The fixed 32 upper-case hexadecimal digits are followed by a number from 0 to 999 without
  // leading zeros; the value varies, so only its form is checked.
  EXPECT_TRUE(std::regex_search(body, std::regex("\r\nscriptSessionId=[0-9A-F]{32}(0|[1-9][0-9]{0,2})\r\n"))) << body;
  // rfind with position 0 can match only at the start, which makes this a test of the prefix.
  EXPECT_EQ(body.rfind("callCount=1\r\n", 0), 0u);
  // "batchId=0" has 9 characters and the line ending 2, hence 11: nothing may follow this line.
  EXPECT_EQ(body.substr(body.size() - 11), "batchId=0\r\n");
}

// Reading the legal status takes two requests: the legal-status page, then the script call. The
// rows fail one step later each time, and the "1," before the status marks the servlet's refusal.
// A reply with too few rows, or a case page without the link, leaves the stored status untouched
// and still counts as done.
TEST_P(EpoCaseTest, LegalStatus) {
  const std::string page = "/publicationDetails/inpadoc";
  const struct {
    const char* page;
    DownMemberRow row;
  } rows[] = {
      {"biblio.html",
       {"legal-status page refused", wtDownLawStatus, 0, {}, {}, kCase, {{"LawStatus", ""}}, {}, false,
        "[WN_DownLawStatus]:[Err_GetPageDataSend]Status:404"}},
      {"biblio.html",
       {"servlet refused", wtDownLawStatus, 0, {{page, "epo/inpadoc.html"}}, {}, kCase, {{"LawStatus", ""}}, {},
        false, "[WN_DownLawStatus]:[Err_GetPageDataSend]1,Status:404"}},
      {"biblio.html",
       {"garbled reply", wtDownLawStatus, 0, {{page, "epo/inpadoc.html"}, {kLegalCall, "epo/dwr_garbled.txt"}}, {},
        kCase, {{"LawStatus", ""}}, {}, false, "[WN_DownLawStatus]:[Err_ParsingFormat]"}},
      {"biblio.html",
       {"three rows change nothing", wtDownLawStatus, 0,
        {{page, "epo/inpadoc.html"}, {kLegalCall, "epo/dwr_legal_short.txt"}}, {}, kCase,
        {{"LawStatus", "earlier"}, {"LawStatusBeginDate", ""}, {"LawStatusList", ""}}, {}, true, "",
        {{"LawStatus", "earlier"}}}},
      {"biblio_sparse.html",
       {"no legal-status link", wtDownLawStatus, 0, {}, {}, kCase, {{"LawStatus", "earlier"}}, {}, true, "",
        {{"LawStatus", "earlier"}}}},
      {"biblio.html",
       {"the lower event", wtDownLawStatus, 0, {{page, "epo/inpadoc.html"}, {kLegalCall, "epo/dwr_legal.txt"}}, {},
        kCase, {{"LawStatus", "Request for examination filed"}, {"LawStatusBeginDate", "2008-07-09"}}, {}, true,
        ""}},
  };
  for (const auto& r : rows) PlayOn(r.page, r.row);
  // Tabs, line breaks and no-break spaces of the reply, read as rows and cells.
  const std::string list = Case().LawStatusList();
  EXPECT_EQ(list.rfind("EP1234567 (A1)\r\n", 0), 0u) << list;
  EXPECT_NE(list.find("\r\nEvent date :\t2008-01-02\r\nEvent code :\tAK\r\n"), std::string::npos) << list;
  EXPECT_NE(list.find("\r\nEvent indicator :\tDesignated contracting states: DE FR GB\r\n"), std::string::npos)
      << list;
  // Searches for the escape as six written characters; finding it would mean the reply was stored
  // without being unescaped.
  EXPECT_EQ(list.find("\\u00A0"), std::string::npos) << list;
  const auto posts = Posts();
  ASSERT_FALSE(posts.empty());
  // The call names the legal-status page as its origin, not the case page as the clipping call
  // does.
  EXPECT_NE(posts.back().body.find("\r\npage=" + site.Url(page + "?" + kQuery) + "\r\n"), std::string::npos);
  // Here the parameter is the application number, where the clipping call sends the document id.
  EXPECT_NE(posts.back().body.find("\r\nc0-param0=string:EP20050012345\r\n"), std::string::npos);
}

// A refused later page keeps the hits gathered so far and the item counts as done. A refused first
// page leaves the stored column alone and the item undone. A page that was read but yields no
// other member empties the column.
TEST_P(EpoCaseTest, FamilyAndCitations) {
  // The first page has no page number in its address; the following ones append "&page=2" and so
  // on.
  const std::string family = "/publicationDetails/inpadocPatentFamily?" + kQuery;
  const std::map<std::string, std::string> threePages = {{family, "epo/family_1.html"},
                                                         {family + "&page=2", "epo/family_2.html"},
                                                         {family + "&page=3", "epo/family_3.html"}};
  // PubNO is the number the walk must leave out of the family. The seeded Family value shows
  // whether the column was rewritten or left alone.
  const std::map<std::string, std::string> own = {{"PubNO", "EP1234567A1"}, {"Family", "earlier"}};
  const struct {
    const char* page;
    DownMemberRow row;
  } rows[] = {
      {"biblio.html",
       {"second page refused: the first page's hits kept", wtDownFamily, 0, {{family, "epo/family_1.html"}}, {},
        kCase, {{"Family", "US2008001234A1"}}, {}, true, "[WN_DownFamily]:[Err_GetPageDataSend]Status:404", own}},
      {"biblio.html",
       {"page without a table", wtDownFamily, 0, {{family, "epo/no_results.html"}}, {}, kCase, {{"Family", ""}}, {},
        true, "", own}},

      {"biblio.html",
       {"the case alone", wtDownFamily, 0, {{family, "epo/family_own.html"}}, {}, kCase, {{"Family", ""}}, {}, true,
        "", own}},
      {"biblio.html",
       {"three pages, the case's own number left out", wtDownFamily, 0, threePages, {}, kCase,
        {{"Family", "US2008001234A1\r\nDE102005001234A1\r\nWO2006/012345 (A1)\r\nJP2005123456A"}}, {}, true, "",
        own}},
      {"biblio_sparse.html",
       {"no family link", wtDownFamily, 0, {}, {}, kCase, {{"Family", "earlier"}}, {}, true, "", own}},
      {"biblio.html",
       {"cited after a heading row, citing from the first row", wtDownCited, 0,
        {{"/publicationDetails/citedDocuments", "epo/cited.html"},
         {"/publicationDetails/citingDocuments", "epo/citing.html"}},
        {}, kCase, {{"Cited", "US4567890A\r\nEP0123456B1"}, {"CitedBy", "EP2345678A1\r\nUS2012123456A1"}}, {},
        true, ""}},
  };
  for (const auto& r : rows) PlayOn(r.page, r.row);
  // Only the row whose page has no table may log this; a refused page or a family of one must not.
  EXPECT_EQ(adaptertest::CountOf(EngineLog(), "objTable Is Nothing;SiteID:7;QueryID:"), 1u);

  // A first page that could not be read says nothing about the family or
  // the citations: the stored columns stay and the items stay undone.
  const std::string cited = "/publicationDetails/citedDocuments";
  // The rows above have already served these paths, so the refusals must be registered over them.
  // The query is cut off so that the refusal covers the family path as such.
  site.On({.path = family.substr(0, family.find('?'))}, testsupport::Reply::WithStatus(404, "Not Found"));
  site.On({.path = cited}, testsupport::Reply::WithStatus(404, "Not Found"));
  PlayOn("biblio.html", {"first page refused: the stored family stays, the item undone", wtDownFamily, 0, {}, {},
                         kCase, {{"Family", "earlier"}}, {}, false, "[WN_DownFamily]:[Err_GetPageDataSend]Status:404",
                         own});
  // The two lists are independent: the citing documents are still stored when the cited ones are
  // refused, but the item as a whole is undone.
  PlayOn("biblio.html", {"cited list refused: the stored citations stay, the item undone", wtDownCited, 0,
                         {{"/publicationDetails/citingDocuments", "epo/citing.html"}}, {}, kCase,
                         {{"Cited", "stored"}, {"CitedBy", "EP2345678A1\r\nUS2012123456A1"}}, {}, false,
                         "[WN_DownCited]:[Err_GetPageDataSend]Status:404", {{"Cited", "stored"}}});
}

TEST_P(EpoCaseTest, FamilyWalkStopsAtThePageBound) {
  Exec("UPDATE SystemConfig SET Value = '2' WHERE NameE = 'ListPageBound'");
  // The configuration is cached per thread; without the reset the walk could go on using the bound
  // read earlier.
  korm::dal::ThreadState().g_SystemConfigCache.reset();
  const std::string family = "/publicationDetails/inpadocPatentFamily?" + kQuery;
  // Three pages are on offer and the bound is 2, so the number found only on the third is missing.
  // No PubNO is set here, so the case's own EP1234567A1 stays in the list.
  PlayOn("biblio.html", {"bound", wtDownFamily, 0,
                         {{family, "epo/family_1.html"},
                          {family + "&page=2", "epo/family_2.html"},
                          {family + "&page=3", "epo/family_3.html"}},
                         {}, kCase, {{"Family", "EP1234567A1\r\nUS2008001234A1\r\nDE102005001234A1"}}, {}, true,
                         ""});
  EXPECT_EQ(site.RequestCount(), 2u);
  EXPECT_NE(EngineLog().find("clsEPOServer:GetResultList:Page bound reached:2"), std::string::npos);
}

// Adds the document viewer to the case tests: a page that gives the PDF address, and one PDF route
// for each page number served.
class EpoDocumentTest : public EpoCaseTest {
 protected:
  // The pages the viewer serves; page numbers left out are refused.
  void ServePages(const std::vector<int>& pages) {
    // Each number gets its own route, and the test captures p by value because it runs after the
    // loop has ended.
    for (int p : pages)
      site.On({.path = "/espacenetDocument.pdf",
               .when =
                   [p](const testsupport::RecordedRequest& r) {
                     // The closing "&" keeps page 1 from matching "&pageNumber=10&".
                     return r.query.find("&pageNumber=" + std::to_string(p) + "&") != std::string::npos;
                   }},
              testsupport::Reply::Ok(adaptertest::SiteFixture("epo", "page.pdf"), "application/pdf"));
  }
  // Five zeros and one digit make the six-digit name, so this holds for pages 1 to 9 only.
  std::string PageFile(int p) const { return DownloadFolder() + "/Pages/00000" + std::to_string(p) + ".pdf"; }
  size_t PdfRequests() const {
    // Counts by path alone, so refused pages are included and the viewer page is not.
    size_t n = 0;
    for (const auto& request : site.Requests()) n += request.path == "/espacenetDocument.pdf" ? 1 : 0;
    return n;
  }
  const std::map<std::string, std::string> viewer = {{"/publicationDetails/originalDocument", "epo/viewer.html"}};
};

TEST_P(EpoDocumentTest, DocumentPageByPage) {
  ServePages({1, 2, 3});
  PlayOn("biblio.html", {"three pages merged", wtDownDoc, 0, viewer, {}, kCase, {{"DocStatusID", "1"}},
                         {"Pages/000001.pdf", "Pages/000002.pdf", "Pages/000003.pdf", "Doc.pdf"}, true, ""});
  const std::string doc = DownloadFolder() + "/Doc.pdf";
  EXPECT_NE(adaptertest::CommandOutput("pdfinfo '" + doc + "'").find("Pages:           3"), std::string::npos);
  const std::string outline = adaptertest::CommandOutput("qpdf --json --json-key=outlines '" + doc + "'");
  // The quotes are part of the search, so the outline title must be exactly the file name.
  for (const char* title : {"\"000001.pdf\"", "\"000002.pdf\"", "\"000003.pdf\""})
    EXPECT_NE(outline.find(title), std::string::npos) << outline;
  std::vector<std::string> progress;
  for (const auto& report : controller->reports) progress.push_back(report.status);
  EXPECT_EQ(progress, (std::vector<std::string>{"[WN_DownDoc]:1/3", "[WN_DownDoc]:2/3", "[WN_DownDoc]:3/3"}));
  // One request per page: merging must not fetch anything again.
  EXPECT_EQ(PdfRequests(), 3u);
}

TEST_P(EpoDocumentTest, DocumentRows) {
  const std::map<std::string, std::string> cached = {{"Pages/000001.pdf", "epo/page.pdf"},
                                                     {"Pages/000002.pdf", "epo/page.pdf"},
                                                     {"Pages/000003.pdf", "epo/page.pdf"}};
  std::map<std::string, std::string> broken = cached;
  // An HTML page under a PDF's name stands for a damaged file between two good ones.
  broken["Pages/000002.pdf"] = "epo/inpadoc.html";
  const struct {
    const char* page;
    DownMemberRow row;
    // Rows that give no number expect no PDF request, which shows that cached pages are used and
    // that a failure before the first page asks for none.
    size_t pdfRequests = 0;
  } rows[] = {
      {"biblio_sparse.html",
       {"no original document", wtDownDoc, 0, {}, {}, kCase, {{"DocStatusID", "2"}, {"DocFStatusID", "2"}}, {}, true,
        ""}},
      {"biblio.html",
       {"viewer refused", wtDownDoc, 0, {}, {}, kCase, {{"DocStatusID", "3"}}, {}, false,
        "[WN_DownDoc]:[Err_GetPageDataSend]Status:404"}},
      {"biblio.html",
       {"page number last in the address", wtDownDoc, 0,
        {{"/publicationDetails/originalDocument", "epo/viewer_number_last.html"}}, {}, kCase, {{"DocStatusID", "3"}},
        {}, false, "[WN_DownDoc]:[Err_ParsingFormat]"}},
      {"biblio.html",
       {"all pages cached", wtDownDoc, 0, viewer, cached, kCase, {{"DocStatusID", "1"}}, {"Doc.pdf"}, true, ""}},
      // A page in the cache that does not open is no page: asked for again
      // (refused here), never merged.
      {"biblio.html",
       {"a page in the cache that is no PDF is no document", wtDownDoc, 0, viewer, broken, kCase,
        {{"DocStatusID", "3"}}, {}, false, "[WN_DownDoc]:[Err_Download]"},
       1},
  };
  for (const auto& r : rows) {
    PlayOn(r.page, r.row);
    EXPECT_EQ(PdfRequests(), r.pdfRequests) << r.row.name;
  }
  EXPECT_EQ(adaptertest::CountOf(Case().ErrInfo(), "[Err_Download]"), 1u);
}

TEST_P(EpoDocumentTest, PageTwoRefused) {
  // Page 3 is available, so its absence below comes from the adapter stopping and not from the
  // server.
  ServePages({1, 3});
  PlayOn("biblio.html", {"page 2 refused", wtDownDoc, 0, viewer, {}, kCase, {{"DocStatusID", "3"}},
                         {"Pages/000001.pdf"}, false, "[Err_GetPageDataSend]Status:404"});
  EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/Doc.pdf"));
  // The merge needs every page: page 3 is never asked for.
  EXPECT_FALSE(std::filesystem::exists(PageFile(3)));
  std::vector<std::string> progress;
  for (const auto& report : controller->reports) progress.push_back(report.status);
  // The report for 2/3 appears although page 2 was refused, so progress is reported before the
  // page is fetched.
  EXPECT_EQ(progress, (std::vector<std::string>{"[WN_DownDoc]:1/3", "[WN_DownDoc]:2/3"}));
  EXPECT_NE(Case().ErrInfo().find("[Err_Download]"), std::string::npos);
}

// Sets up the adapter state by hand and calls DownDoc directly, with the controller's answer to
// one progress report prepared beforehand.
TEST_P(EpoDocumentTest, StopAtThePageTwoReport) {
  ServePages({1, 2, 3});
  for (const auto& [route, file] : viewer)
    site.On({.path = route}, testsupport::Reply::Ok(Replaced(adaptertest::SiteFixture("epo", "viewer.html"),
                                                             "{server}", site.Url(""))));
  html::Document doc;
  doc.Write(adaptertest::SiteFixture("epo", "biblio.html"));
  auto& s = ThreadAdapterState();
  s.g_Doc = doc;
  // A fresh case with its own new ID, so no page from another case can be found in its folder.
  s.g_CaseInfo = std::dynamic_pointer_cast<CaseInfo>(bllMain->CaseInfoCM()->GenerateModel());
  s.g_CaseInfo->SetID(context->GetGUID());
  s.g_CaseInfo->SetURL(Replaced(kCase, "{server}", site.Url("")));
  s.g_strQueryOrIPID = s.g_CaseInfo->ID();
  s.g_lngWorkType = wtDownDoc;
  s.g_ret = 0;
  // The stop arrives with the report for page 2, which comes before that page's request. Hence one
  // PDF request in all, and the file of page 1 remains.
  controller->answerTo = "[WN_DownDoc]:2/3";
  EXPECT_FALSE(adaptertest::CreateAdapter(kClass)->DownDoc(wtDownDoc));
  EXPECT_EQ(PdfRequests(), 1u);
  EXPECT_TRUE(std::filesystem::is_regular_file(PageFile(1)));
  EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/Doc.pdf"));
  // The stop took the item out of the work: nothing is marked failed.
  EXPECT_EQ(s.g_CaseInfo->DocStatusID(), "");
  EXPECT_EQ(s.g_CaseInfo->ErrInfo(), "");
}

TEST_P(EpoDocumentTest, FrontPage) {
  // All three pages are served, so an adapter that fetched more than the first would succeed and
  // be caught by the request count and the check for page 2.
  ServePages({1, 2, 3});
  const struct {
    const char* page;
    DownMemberRow row;
    // The cached row needs no request and not even the viewer, which it does not serve; the last
    // row needs exactly one.
    size_t pdfRequests;
  } rows[] = {
      {"biblio.html",
       {"first page cached: copied", wtDownDocFrontPage, 0, {}, {{"Pages/000001.pdf", "epo/page.pdf"}}, kCase,
        {{"DocFStatusID", "1"}, {"DocStatusID", ""}}, {"DocFrontPage.pdf"}, true, ""},
       0},
      {"biblio_sparse.html",
       {"no original document", wtDownDocFrontPage, 0, {}, {}, kCase, {{"DocFStatusID", "2"}, {"DocStatusID", "2"}},
        {}, true, ""},
       0},
      {"biblio.html",
       {"the first page only", wtDownDocFrontPage, 0, viewer, {}, kCase, {{"DocFStatusID", "1"}, {"DocStatusID", ""}},
        {"Pages/000001.pdf", "DocFrontPage.pdf"}, true, ""},
       1},
  };
  for (const auto& r : rows) {
    // The PDF count covers the whole log, so it must be emptied for each row.
    site.ClearRequests();
    PlayOn(r.page, r.row);
    EXPECT_EQ(PdfRequests(), r.pdfRequests) << r.row.name;
    EXPECT_FALSE(std::filesystem::exists(PageFile(2))) << r.row.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Sqlite, EpoCaseTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);
// The derived fixture needs an instantiation of its own, since the one for EpoCaseTest does not
// extend to it. The plain TEST cases above run without either.
INSTANTIATE_TEST_SUITE_P(Sqlite, EpoDocumentTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
