// Cases of EPO Open Patent Services run through the real per-case driver
// against the loopback service: the columns each answer gives, the file
// statuses and error texts of the answers that lack something, and the
// paths and numbers the adapter posts.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/adapter_runtime.h"
#include "tests/adapters/epo_ops_world.h"

namespace {

using namespace brivo;
using adaptertest::CountOf;

// Plays the loopback service's answers for a stored case, runs the case for a chosen set of work
// types and reads back its columns, its ErrInfo and the requests posted. A table holds most of the
// answers as data, and a single loop takes each row through the same steps; the tests after it
// cover what a row cannot express, such as a length limit, an answer edited in memory and the
// saved page file. Every test registers the EP case's standard answers before its own
// replacements, and both before RunCase. Current is read after the run, since it is the run that
// changes the columns.
constexpr int32_t kBasic = wtDownBasicInf;
// The failing rows ask for all four items, so that a base page that fails or is refused is tested
// with further work still waiting behind it.
constexpr int32_t kItems = wtDownBasicInf | wtDownLawStatus | wtDownFamily | wtDownCited;

// Adds nothing to OpsWorld but gives the TEST_P cases their suite name and the serve functions
// their parameter type. Those functions reach the members through an OpsCaseTest reference from
// inside a derived test class, so the members they call must be public in the base.
class OpsCaseTest : public adaptertest::OpsWorld {};

// One run of a case: what is stored before it, what the service answers, and what must be found
// afterwards. The fields are filled by position, so a new one has to go into every row at the same
// place.
struct CaseRow {
  const char* name;
  // May be empty, or a bare "E", which the adapter does not ask with: that row expects the
  // application path instead.
  const char* pub;
  // Stored exactly as written here. Where a row gives a number, the expected AppNO is that same
  // spelling, even if the service writes the application differently.
  const char* app;
  // Answers besides the EP case's, or in its place.
  std::function<void(OpsCaseTest&)> serve;
  int32_t workType;
  // Columns left out are not checked, so a row that means "unchanged" must name the column with
  // its stored value.
  std::map<std::string, std::string> expected;  // column -> value after the run
  std::vector<std::string> errInfo;             // parts of ErrInfo; empty: ErrInfo empty
  // Must have been requested exactly once during the row, also when the work type asks for legal
  // status or family alone.
  const char* path;                             // the full-cycle path posted
  // The number in the form the service takes, which can differ from the stored one: "DE 20 2010
  // 031 234" is posted as "DE201020031234".
  const char* body;                             // and its body
};

// Recognisable values that tell a column left alone from one that was emptied. An answer without a
// title must leave "Stored name", while an answer without applicants must leave an empty string.
const std::map<std::string, std::string> kStored = {
    {"Name", "Stored name"}, {"Abstract", "Stored abstract"}, {"LawStatus", "Stored status"}};

TEST_P(OpsCaseTest, ColumnsOfEachAnswer) {
  const CaseRow rows[] = {
      {"two exchange documents: the first (A1) is read",
       "EP1234567",
       "",
       nullptr,
       kItems,
       {{"CountryCode", "EP"},
        {"Name", "Tablet with delayed release of the active substance"},
        {"PubNO", "EP1234567"},
        {"PubDate", "2010-06-16"},
        {"AppNO", "EP20080012345"},
        {"AppDate", "2008-07-03"},
        {"IntClass", "A61K9/20; A61P25/28; C07D401/1220060101ALI20100512BHEP"},
        // The service's CPC entries are marked "CPCI"; the other scheme gives nothing.
        {"NatClass", "A61K9/2054; A61P25/28"},
        {"Priority", "US20070948001P 20070705; DE200710031234 20070704"},
        {"Applicant", "NORDLICHT PHARMA GMBH [DE]"},
        {"Inventor", "BERGMANN KLAUS [DE]; OLSEN INGRID [DK]"},
        {"Abstract",
         "A tablet releases its active substance after a delay of two hours, so that it reaches the small "
         "intestine intact."},
        {"CaseTypeID", "99"},
        {"LawStatus", "+ NO OPPOSITION FILED"},
        {"LawStatusBeginDate", "2014-06-05"},
        {"Family", "CN101800000\r\nJP2010532345\r\nUS2010012345\r\nWO2009004567"},
        {"Cited", "US5000001\r\nWO2005012345"},
        {"OthCited",
         "HOLM P ET AL: \"Delayed release matrix tablets\", JOURNAL OF APPLIED PHARMACY, vol. 12, no. 3, 2005, "
         "pages 100 - 110"},
        {"DownloadStatusID", "8"}},
       {},
       "published-data/publication/epodoc/full-cycle",
       "EP1234567"},
      {"empty parties, no title, no abstract: stored texts stay, lists empty",
       "EP2345678",
       "",
       [](OpsCaseTest& t) {
         // The arguments are the path, the number posted as the body and the file to answer with.
         // A different number from the EP case's needs its own answer.
         t.OnPost("published-data/publication/epodoc/full-cycle", "EP2345678", "full_cycle_sparse.xml");
       },
       wtDownBasicInf | wtDownCited,
       {{"Name", "Stored name"},
        {"Abstract", "Stored abstract"},
        {"Applicant", ""},
        {"Inventor", ""},
        {"IntClass", ""},
        {"Priority", ""},
        {"NatClass", "H04L29/06"},  // the plain "CPC" scheme
        {"PubDate", "2011-07-20"},
        {"Cited", ""},
        {"OthCited", ""},
        {"DownloadStatusID", "8"}},
       {},
       "published-data/publication/epodoc/full-cycle",
       "EP2345678"},
      {"an unknown number: the service's 404 fault ends the case before its items",
       "EP9999999",
       "",
       [](OpsCaseTest& t) {
         // On the full-cycle request a 404 is an error and gives status 3, unlike the 404 on the
         // legal and family requests further down.
         t.OnPost("published-data/publication/epodoc/full-cycle", "EP9999999", "fault_not_found.xml", 404);
       },
       kItems,
       {{"Name", "Stored name"}, {"DownloadStatusID", "3"}},
       {"[Err_DownBasicPage]Status:404;statusText:Not Found"},
       "published-data/publication/epodoc/full-cycle",
       "EP9999999"},
      {"no publication number: asked by the application number",
       "E",
       "EP10190001",
       [](OpsCaseTest& t) {
         // The answer also supplies the publication number: EP2345678 takes the place of the
         // stored "E".
         t.OnPost("published-data/application/epodoc/full-cycle", "EP10190001", "full_cycle_sparse.xml");
         // The application number the case holds, which the service's
         // form of it ("EP20100190001") does not replace.
         t.OnPost("legal/application/epodoc", "EP10190001", "legal_ep.xml");
       },
       wtDownBasicInf | wtDownLawStatus,
       {{"PubNO", "EP2345678"},
        {"AppNO", "EP10190001"},
        {"LawStatus", "+ NO OPPOSITION FILED"},
        {"DownloadStatusID", "8"}},
       {},
       "published-data/application/epodoc/full-cycle",
       "EP10190001"},
      {"a legal answer without events: the list is emptied, the status stays",
       "EP1234567",
       "",
       [](OpsCaseTest& t) { t.OnPost("legal/publication/epodoc", "EP1234567", "legal_none.xml"); },
       wtDownLawStatus,
       {{"LawStatus", "Stored status"}, {"LawStatusList", ""}, {"DownloadStatusID", "8"}},
       {},
       "published-data/publication/epodoc/full-cycle",
       "EP1234567"},
      {"failed legal and family requests: nothing changes and both items are done",
       "EP1234567",
       "",
       [](OpsCaseTest& t) {
         // A 404 on an item's own request counts as that item finished: the stored values stay,
         // ErrInfo is empty and the case still reaches 8.
         t.OnPost("legal/publication/epodoc", "EP1234567", "fault_not_found.xml", 404);
         t.OnPost("family/publication/epodoc", "EP1234567", "fault_not_found.xml", 404);
       },
       wtDownLawStatus | wtDownFamily,
       {{"LawStatus", "Stored status"}, {"Family", "F1"}, {"DownloadStatusID", "8"}},
       {},
       "published-data/publication/epodoc/full-cycle",
       "EP1234567"},
      // A failure is never done: the case ends with an error and is asked again later.
      {"legal and family requests failing: nothing changes and both items stay undone",
       "EP1234567",
       "",
       [](OpsCaseTest& t) {
         // The same fault file as in the row above with 500 in place of 404, so the HTTP status
         // alone turns a finished item into an undone one.
         t.OnPost("legal/publication/epodoc", "EP1234567", "fault_not_found.xml", 500);
         // The body here is a family file, yet the 503 decides and "F1" stays.
         t.OnPost("family/publication/epodoc", "EP1234567", "family_ep.xml", 503);
       },
       wtDownLawStatus | wtDownFamily,
       {{"LawStatus", "Stored status"}, {"Family", "F1"}, {"DownloadStatusID", "3"}},
       {"[WN_DownLawStatus]:[Err_GetPageDataSend]Status:500", "[WN_DownFamily]:[Err_GetPageDataSend]Status:503"},
       "published-data/publication/epodoc/full-cycle",
       "EP1234567"},
      {"a Chinese answer: typed by its application number",
       "CN1345678",
       "",
       [](OpsCaseTest& t) {
         // The case holds no application number, so the type comes from the answer's. The
         // comparison is exact, and the country code is expected in lower case here.
         t.OnPost("published-data/publication/epodoc/full-cycle", "CN1345678", "full_cycle_cn.xml");
       },
       kBasic,
       {{"CountryCode", "cn"}, {"AppNO", "CN200410012345"}, {"CaseTypeID", "2"}},
       {},
       "published-data/publication/epodoc/full-cycle",
       "CN1345678"},
      {"the patent's record before the utility model's: the case's own document is read",
       "JP3123456U",
       "",
       [](OpsCaseTest& t) {
         // Starts from the patent's answer, so its record stays first and taking the first record
         // would store the wrong document.
         std::string both = t.Answer("full_cycle_jp.xml");
         const std::string model = t.Answer("full_cycle_jp_u.xml");
         // The space at the end of the search text matters: without it the enclosing
         // <exchange-documents> element would match first and its opening tag would be copied too.
         const std::size_t from = model.find("<exchange-document ");
         const std::size_t to = model.find("</exchange-documents>");
         // Puts the utility model's record just before the closing tag, behind the patent's. If a
         // tag were absent, find would give npos and substr or insert would throw, so a changed
         // file cannot pass unnoticed.
         both.insert(both.find("</exchange-documents>"), model.substr(from, to - from));
         // The answer is built in memory, so it is registered by path with a ready reply instead
         // of by file name.
         t.OnPath("POST", "published-data/publication/epodoc/full-cycle",
                  testsupport::Reply::Ok(both, "application/xml"));
       },
       kBasic | wtDownCited,
       {{"PubNO", "JP3123456U"},
        {"PubDate", "2006-06-01"},
        {"AppNO", "JP20060001234"},
        {"Name", "Clip for cables (utility model)"},
        {"DownloadStatusID", "8"}},
       {},
       "published-data/publication/epodoc/full-cycle",
       "JP3123456U"},
      {"only another document's record: refused, nothing of it stored",
       "JP3123456U",
       "",
       [](OpsCaseTest& t) {
         // Holds the B2 patent alone. The digits 3123456 agree with the case's number, so the kind
         // code is all that tells the two documents apart.
         t.OnPost("published-data/publication/epodoc/full-cycle", "JP3123456U", "full_cycle_jp.xml");
       },
       kItems,
       {{"PubNO", "JP3123456U"}, {"AppNO", ""}, {"PubDate", ""}, {"Name", "Stored name"}, {"DownloadStatusID", "3"}},
       {"The site answered for JP3123456B2, another document than the case's JP3123456U; nothing of the answer was "
        "stored.\r\n"},
       "published-data/publication/epodoc/full-cycle",
       "JP3123456U"},
      {"another application's record: refused, nothing of it stored",
       "",
       "JP2010123456",
       [](OpsCaseTest& t) {
         // With no publication number stored, the application number is what the answer is checked
         // against.
         t.OnPost("published-data/application/epodoc/full-cycle", "JP2010123456", "full_cycle_jp.xml");
       },
       kItems,
       {{"PubNO", ""}, {"AppNO", "JP2010123456"}, {"AppDate", ""}, {"Name", "Stored name"}, {"DownloadStatusID", "3"}},
       {"The site answered for JP19990012345, another document than the case's JP2010123456; nothing of the answer "
        "was stored.\r\n"},
       "published-data/application/epodoc/full-cycle",
       "JP2010123456"},
      {"a utility model's application answered with the patent's record: refused",
       "",
       "KR2020100012345",
       [](OpsCaseTest& t) {
         // The numbers differ only in the two digits after KR: 20, 2010, 0012345 for the case
         // against 10, 2010, 0012345 in the answer. Year and serial agreeing is not enough.
         t.OnPost("published-data/application/epodoc/full-cycle", "KR2020100012345", "full_cycle_kr.xml");
       },
       kBasic,
       {{"PubNO", ""}, {"AppNO", "KR2020100012345"}, {"Name", "Stored name"}, {"DownloadStatusID", "3"}},
       {"The site answered for KR1020100012345, another document than the case's KR2020100012345; nothing of the "
        "answer was stored.\r\n"},
       "published-data/application/epodoc/full-cycle",
       "KR2020100012345"},
      {"the application's own record, written by the service without the right's type",
       "",
       "KR2020100012345",
       [](OpsCaseTest& t) {
         // An answer that leaves out the two type digits must not be refused as in the row above.
         // The case keeps its full number and gains the publication number.
         t.OnPost("published-data/application/epodoc/full-cycle", "KR2020100012345", "full_cycle_kr_u.xml");
       },
       kBasic,
       {{"PubNO", "KR20100012345U"}, {"AppNO", "KR2020100012345"}, {"DownloadStatusID", "8"}},
       {},
       "published-data/application/epodoc/full-cycle",
       "KR2020100012345"},
      {"a Korean application keeps the right of the case's publication",
       "KR20100012345U",
       "",
       [](OpsCaseTest& t) {
         // Nothing but the publication number is stored, so the type digits have to be worked out:
         // the U gives 20, then come the year 2010 and the serial 0012345, making KR2020100012345.
         t.OnPost("published-data/publication/epodoc/full-cycle", "KR20100012345U", "full_cycle_kr_u.xml");
       },
       kBasic,
       {{"PubNO", "KR20100012345U"}, {"AppNO", "KR2020100012345"}, {"DownloadStatusID", "8"}},
       {},
       "published-data/publication/epodoc/full-cycle",
       "KR20100012345U"},
      {"a Korean application takes the right its publication's kind code names, whatever its year and serial",
       "KR20100001234U",
       "",
       [](OpsCaseTest& t) {
         // Publication 2010 0001234 belongs to application 2009 0012345. Neither year nor serial
         // matches, so the U alone must lead to the 20 in KR2020090012345.
         t.OnPost("published-data/publication/epodoc/full-cycle", "KR20100001234U", "full_cycle_kr_u_2009.xml");
       },
       kBasic,
       {{"PubNO", "KR20100001234U"}, {"AppNO", "KR2020090012345"}, {"DownloadStatusID", "8"}},
       {},
       "published-data/publication/epodoc/full-cycle",
       "KR20100001234U"},
      {"an older PCT application, written by the service with a five-digit serial",
       "WO2009085664",
       "",
       [](OpsCaseTest& t) {
         // No application number was stored, so the service's own form with the serial 86599 is
         // taken over without padding.
         t.OnPost("published-data/publication/epodoc/full-cycle", "WO2009085664", "full_cycle_wo.xml");
       },
       kBasic,
       {{"PubNO", "WO2009085664"}, {"AppNO", "WO2008US86599"}, {"DownloadStatusID", "8"}},
       {},
       "published-data/publication/epodoc/full-cycle",
       "WO2009085664"},
      {"a PCT application typed with six digits is the one the service writes with five",
       "",
       "WO2008US086599",
       [](OpsCaseTest& t) {
         // 086599 and 86599 are the same serial once the leading zero is dropped, so the answer is
         // accepted and the six-digit spelling stays in the case.
         t.OnPost("published-data/application/epodoc/full-cycle", "WO2008US086599", "full_cycle_wo.xml");
       },
       kBasic,
       {{"PubNO", "WO2009085664"}, {"AppNO", "WO2008US086599"}, {"DownloadStatusID", "8"}},
       {},
       "published-data/application/epodoc/full-cycle",
       "WO2008US086599"},
      {"an old Chinese application typed as printed is the one the service writes with the year in full",
       "",
       "CN97112345",
       [](OpsCaseTest& t) {
         // The two-digit year 97 has to be matched with 1997 in the answer. The short form is both
         // what is posted and what stays stored.
         t.OnPost("published-data/application/epodoc/full-cycle", "CN97112345", "full_cycle_cn_old_b.xml");
       },
       kBasic,
       {{"PubNO", "CN1234567B"}, {"AppNO", "CN97112345"}, {"CaseTypeID", "2"}, {"DownloadStatusID", "8"}},
       {},
       "published-data/application/epodoc/full-cycle",
       "CN97112345"},
      {"a German utility model stored in its printed groups is asked for in the service's order, year first",
       "",
       "DE 20 2010 031 234",
       [](OpsCaseTest& t) {
         // Printed order is type 20, year 2010, serial 031234; the service wants 2010, 20, 031234.
         // Only the posted number is rearranged, and the stored one keeps its spaces.
         t.OnPost("published-data/application/epodoc/full-cycle", "DE201020031234", "full_cycle_de_u_2010.xml");
       },
       kBasic,
       {{"PubNO", "DE202010031234"}, {"AppNO", "DE 20 2010 031 234"}, {"DownloadStatusID", "8"}},
       {},
       "published-data/application/epodoc/full-cycle",
       "DE201020031234"},
      {"a German utility model an earlier version stored in its printed digits alone is asked for year first",
       "",
       "DE202010031234",
       [](OpsCaseTest& t) {
         // Without spaces the digits could also be read year first, as 2020, 10, 031234. They must
         // be taken as 20, 2010, 031234 and so give the same request as the row above.
         t.OnPost("published-data/application/epodoc/full-cycle", "DE201020031234", "full_cycle_de_u_2010.xml");
       },
       kBasic,
       {{"PubNO", "DE202010031234"}, {"AppNO", "DE202010031234"}, {"DownloadStatusID", "8"}},
       {},
       "published-data/application/epodoc/full-cycle",
       "DE201020031234"},
      {"a number without the kind code that tells its documents apart takes the answer's",
       "JP3123456",
       "",
       [](OpsCaseTest& t) {
         // The same answer that is refused for JP3123456U is accepted here, because a case without
         // a kind code does not contradict B2.
         t.OnPost("published-data/publication/epodoc/full-cycle", "JP3123456", "full_cycle_jp.xml");
       },
       kBasic,
       {{"PubNO", "JP3123456B2"}, {"AppNO", "JP19990012345"}, {"DownloadStatusID", "8"}},
       {},
       "published-data/publication/epodoc/full-cycle",
       "JP3123456"},
      {"an answer that is not XML: the base page fails",
       "EP1234567",
       "",
       [](OpsCaseTest& t) {
         // The status is 200, so the failure has to come from the content; the error text still
         // reports the HTTP status it got.
         t.OnPath("POST", "published-data/publication/epodoc/full-cycle",
                  testsupport::Reply::Ok("<html><body>Service down</body>", "text/html"));
       },
       kBasic,
       {{"DownloadStatusID", "3"}},
       {"[Err_DownBasicPage]Status:200"},
       "published-data/publication/epodoc/full-cycle",
       "EP1234567"},
  };
  // The rows share one site and one database, so each must set up whatever it depends on.
  for (const CaseRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Requests of earlier rows would otherwise be counted in the check for exactly one post below.
    site.ClearRequests();
    // Has to come before the row's own answers, which are meant to replace the standard ones for
    // the same path and number.
    ServeEpCase();
    // The first row has no function of its own, and calling an empty std::function would throw.
    if (row.serve) row.serve(*this);
    // Copied because kStored is shared by the rows and Family is added to it.
    std::map<std::string, std::string> stored = kStored;
    stored["Family"] = "F1";
    const std::string id = AddCase(row.pub, row.app, stored);
    RunCase(id, row.workType);
    for (const auto& [column, value] : row.expected) {
      // EXPECT lets the remaining columns be compared after a mismatch, so one run shows
      // everything that is wrong in a row.
      EXPECT_EQ(Current().getValueByAttribute(column).ToString(), value) << column;
    }
    const std::string errInfo = Current().ErrInfo();
    if (row.errInfo.empty()) {
      EXPECT_EQ(errInfo, "");
    }
    // Parts are searched for, since the text around a status or an item's label is not fixed by
    // the row.
    for (const std::string& part : row.errInfo) EXPECT_NE(errInfo.find(part), std::string::npos) << errInfo;
    // A refused answer's one line is the case's whole error text.
    if (row.errInfo.size() == 1 && row.errInfo[0].starts_with("The site answered for")) {
      // The search above would still pass if items had gone on after the refusal and added errors
      // of their own; comparing the whole text rules that out.
      EXPECT_EQ(errInfo, row.errInfo[0]);
    }
    const auto posted = RequestsTo(row.path);
    // Ends the test, later rows included, because posted[0] below would not exist without a
    // request.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].body, row.body);
    // Compared literally: the adapter sends the two words in this order, and "text/plain" would
    // not pass.
    EXPECT_EQ(posted[0].Header("Content-Type"), "plain/text");
  }
}

TEST_P(OpsCaseTest, LegalListIsCutToItsFirstThousandCharacters) {
  ServeEpCase();
  // Must follow ServeEpCase, which registers the usual legal answer for the same number.
  OnPost("legal/publication/epodoc", "EP1234567", "legal_many.xml");
  const std::string id = AddCase("EP1234567");
  RunCase(id, wtDownLawStatus);
  const std::string list = Current().LawStatusList();
  // An exact size shows that the list was really cut: a shorter list would fail as well as a
  // longer one.
  EXPECT_EQ(list.size(), 1000u);
  EXPECT_TRUE(list.starts_with("Event date :20110215\r\nEvent code :PG25\r\nCode Expl.:- LAPSED IN")) << list;
  // The status is the explanation of the list's first event, complete and without the "Code
  // Expl.:" label.
  EXPECT_EQ(Current().LawStatus(),
            "- LAPSED IN A CONTRACTING STATE [ANNOUNCED VIA POSTGRANT INFORMATION FROM "
            "NATIONAL OFFICE TO EPO]");
}

// A missing element is a run-time error of the member: its text goes to
// ErrInfo, the columns it had not reached keep their values, and the
// items that count as done whatever happens are done.
TEST_P(OpsCaseTest, AMissingElementIsTrappedByTheMember) {
  ServeEpCase();
  // The first exchange document's second priority claim without a date;
  // the second citation without its epodoc number.
  std::string answer = Answer("full_cycle_ep.xml");
  // 21 is the length of the search text, and 37 that of the one below; change them together. Only
  // the first match is removed, and a text no longer in the file makes replace throw.
  answer.replace(answer.find("<date>20070704</date>"), 21, "");
  answer.replace(answer.find("<doc-number>WO2005012345</doc-number>"), 37, "");
  OnPath("POST", "published-data/publication/epodoc/full-cycle", testsupport::Reply::Ok(answer, "application/xml"));
  // Both columns get a value the answer would normally overwrite, so a member that stops early can
  // be told from one that stored an empty result.
  const std::string id = AddCase("EP1234567", "", {{"Applicant", "Stored applicant"}, {"Cited", "C0"}});
  RunCase(id, wtDownBasicInf | wtDownCited | wtSaveHtmlPage);
  const CaseInfo& c = Current();
  EXPECT_EQ(c.IntClass(), "A61K9/20; A61P25/28; C07D401/1220060101ALI20100512BHEP");  // written before
  EXPECT_EQ(c.Applicant(), "Stored applicant");                                       // not reached
  // The first citation is still intact, yet nothing of it is stored: the list goes into the column
  // only once it has been read to its end.
  EXPECT_EQ(c.Cited(), "C0");
  // The untouched answer in the next test gives 1 here.
  EXPECT_EQ(c.HtmlStatusID(), "3");
  // One entry for each member shows that the error in the basic data did not keep the citations
  // from being tried.
  EXPECT_EQ(CountOf(c.ErrInfo(), "[WN_DownBasicInf]:"), 1u) << c.ErrInfo();
  EXPECT_EQ(CountOf(c.ErrInfo(), "[WN_DownCited]:"), 1u) << c.ErrInfo();
  EXPECT_EQ(c.DownloadStatusID(), "3");
  // The log names the member that failed, while ErrInfo uses the item's label.
  EXPECT_NE(EngineLog().find("DownDownPatentCiting"), std::string::npos);
}

// The page of a case is the full-cycle answer as the service sent it.
TEST_P(OpsCaseTest, SavedPageIsTheFullCycleAnswer) {
  ServeEpCase();
  const std::string id = AddCase("EP1234567");
  RunCase(id, wtDownBasicInf | wtSaveHtmlPage);
  EXPECT_EQ(Current().HtmlStatusID(), "1") << Current().ErrInfo();
  // Binary mode keeps line ends as they were saved; a text-mode read could change them on Windows
  // and spoil the comparison.
  std::ifstream in(CaseFolder(id) + "/Page.htm", std::ios::binary);
  std::ostringstream saved;
  saved << in.rdbuf();
  // Compared inside EXPECT_TRUE so that a failure prints the saved size and not two whole
  // documents. A file that is not there reads as empty and fails too.
  EXPECT_TRUE(saved.str() == Answer("full_cycle_ep.xml")) << saved.str().size();
}

// TEST_P bodies run only for the values listed here, so each test runs once, on SQLite.
INSTANTIATE_TEST_SUITE_P(Sqlite, OpsCaseTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
