// case add reads a number by its office's grammar: two numbers in one
// option are refused and store nothing, the spellings of one patent are one
// case, and the download asks the site for the number as the site takes it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/base_directory.h"
#include "tests/host/base_sql.h"
#include "tests/host/program_run.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace {

using hosttest::Outcome;

// gtest builds a new fixture object for each test, so each test has a directory and a base of its
// own, and the row counts in the tests start from an empty CaseInfo. The helpers run the program
// in this process and read back by SQL what it stored, so a test sees both the message and the row
// behind it.
class NumberGrammarEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    brivo::host::InitBaseDirectory(base);
    // The sites that search for a case need their search address to take one.
    hosttest::ExecInBase(base, "UPDATE Site SET PageURL = 'http://127.0.0.1:9/search' WHERE ID IN (7, 60, 70)");
  }
  // args is a copy, so the caller's list stays as it was. The base goes last, after an id given
  // without an option, and each run made through here names this test's base.
  Outcome Brivo(std::vector<std::string> args) const {
    args.insert(args.end(), {"--base", base});
    return hosttest::RunInProcess(args);
  }
  std::string Value(const std::string& sql) const { return hosttest::ValueInBase(base, sql); }
  // case add refuses typed as no number of the kind the site takes for
  // option, quoting it as typed and naming the form it takes.
  void ExpectRefused(const std::string& site, const std::string& option, const std::string& typed,
                     const std::string& form) const {
    SCOPED_TRACE(site + " " + typed);
    const Outcome o = Brivo({"case", "add", "--site", site, option, typed});
    // Three exit codes are told apart in these tests: 0 for a stored case, 1 for a number the site
    // already has a case with, 2 for a number that is refused.
    EXPECT_EQ(o.code, 2) << o.out;
    EXPECT_NE(o.err.find(form), std::string::npos) << o.err;
    // For 7654321 A1 given as --reg the message must hold '7654321 A1' (--reg). A refusal leaves
    // out blanks around the number, so typed must have none at its ends here.
    EXPECT_NE(o.err.find("'" + typed + "' (" + option + ")"), std::string::npos) << o.err;
  }
  // numbers holds whole arguments, the site among them, such as --site 30 --reg D51234.
  std::string Added(const std::vector<std::string>& numbers) const {
    std::vector<std::string> args = {"case", "add"};
    args.insert(args.end(), numbers.begin(), numbers.end());
    const Outcome o = Brivo(args);
    EXPECT_EQ(o.code, 0) << o.err;
    // The first line of the output is the new case's id, which callers put into SQL and look for
    // in later messages. Without a line break find gives npos and the whole output is returned.
    return o.out.substr(0, o.out.find('\n'));
  }
  // The targets the site was asked for while case id downloaded.
  std::vector<std::string> AskedFor(const testsupport::FixtureServer& site, const std::string& id) const {
    // The clock is declared before the object that takes it, so it is destroyed after it.
    testsupport::FastClock fast;
    testsupport::ScopedClock scoped{fast};
    Brivo({"download", "--items", "basic", id});
    std::vector<std::string> targets;
    // The server's list may still hold requests made before this download, so a test that uses one
    // server for several cases clears it first; only then is the first target this case's.
    for (const auto& request : site.Requests()) targets.push_back(request.target);
    return targets;
  }

  // work stays above base: members are initialised in the order they are declared, and base is
  // built from work.
  testsupport::TempDir work;
  std::string base = work / "base";
};

// "7654321, 7654322" was stored as 76543217654322: one number that is none.
TEST_F(NumberGrammarEntry, TwoNumbersInOneOptionAreRefused) {
  // form is a part of the message, enough to tell which kind of number the site named. Some rows
  // hold one number that does not fit: 20164701234 has eleven digits where 201647012345, which
  // site 110 takes, has twelve; 7654321 A1 has the kind code of a published application, though
  // 7654321 B2 is taken; US7654321 is too short for a publication's year and serial.
  const struct {
    const char* site;
    const char* option;
    const char* typed;
    const char* form;
  } cases[] = {
      {"30", "--reg", "7654321, 7654322", "which is a US patent number: US (which may be left out)"},
      {"30", "--reg", "7,654,321, 7,654,322", "which is a US patent number"},
      {"30", "--reg", "7654321 7654322", "which is a US patent number"},
      {"30", "--ipno", "D51234,D51235", "which is a US patent number"},
      {"30", "--reg", "7654321 A1", "which is a US patent number"},
      {"31", "--pub", "US20100123456A1, US20100123457A1", "which is a US publication number"},
      {"31", "--pub", "US7654321", "which is a US publication number"},
      {"80", "--app", "2010201234, 2010201235", "which is an Australian application number"},
      {"11", "--pub", "EP1234567, EP1234568", "which is a publication number: the office's two letters"},
      {"1", "--app", "CN101234567", "is not an application number of site 1, which takes a Chinese application"},
      {"1", "--app", "CN 2010 1 0123456.7 2010 1 0123457.7", "which takes a Chinese application number"},
      {"30", "--reg", "D1,012,345, D1,012,346", "which is a US patent number"},
      {"80", "--app", "AU 2011 000 001 2011 000 002", "which is an Australian application number"},
      {"11", "--pub", "DE 10 2010 012 345 678", "which is a publication number: the office's two letters"},
      {"60", "--pub", "2005-123456, 2005-123457", "which is a Japanese number: JP (which may be left out)"},
      {"70", "--app", "10-2010-0012345 10-2010-0012346", "which is a Korean application number: KR (which may be left out)"},
      {"110", "--app", "20164701234", "which is an Indian application number: IN (which may be left out)"},
      {"200", "--app", "099123456, 099123457", "which is a Taiwanese application number: TW (which may be left out)"},
      // A certificate or a publication typed as the application the site is searched by.
      {"200", "--app", "TWI123456B", "which is a Taiwanese application number"},
      {"201", "--app", "TW201012345A", "which is a Taiwanese application number"},
      {"250", "--ipno", "US7654321B2 US7654322B2", "which is a publication number: the office's two letters"},
      {"252", "--pub", "CN101234567A, CN101234568A", "which is a Chinese publication number: CN"},
      {"11", "--app", "EP10123456, EP10123457", "which is an application number: the office's two letters"},
  };
  for (const auto& c : cases) ExpectRefused(c.site, c.option, c.typed, c.form);
  // One count after all the rows is enough: the base began empty, so a number stored by any row
  // would show here.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo"), "0");
}

// A refusal quoted the folded number: 'U.S. Pat. No. 7654321' for
// "7,654,321". It quotes the number as typed, blanks around it aside.
TEST_F(NumberGrammarEntry, ARefusalQuotesTheNumberAsTyped) {
  // In the second row the blank and the tab at the ends go, but the commas and blanks inside stay.
  // Full-width letters and digits must come back full-width, which shows that the message is not
  // built from the folded number. The last row holds letters alone and meets a message of its own,
  // without the option, so ExpectRefused would not fit it.
  const struct {
    const char* site;
    const char* option;
    const char* typed;
    const char* quoted;
  } cases[] = {
      {"31", "--pub", "U.S. Pat. No. 7,654,321", "'U.S. Pat. No. 7,654,321' (--pub)"},
      {"30", "--reg", " 7,654,321, 7,654,322\t", "'7,654,321, 7,654,322' (--reg)"},
      {"11", "--pub", "\uff25\uff30\uff11\uff12\uff13, EP1", "'\uff25\uff30\uff11\uff12\uff13, EP1' (--pub)"},
      {"1", "--app", "CN 101,234,567", "'CN 101,234,567' (--app)"},
      {"30", "--reg", "\uff24\uff25\uff33", "'\uff24\uff25\uff33' is no patent number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.site) + " " + c.typed);
    const Outcome o = Brivo({"case", "add", "--site", c.site, c.option, c.typed});
    EXPECT_EQ(o.code, 2) << o.out;
    EXPECT_NE(o.err.find(c.quoted), std::string::npos) << o.err;
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo"), "0");
}

// Every spelling of one patent is one case, stored as the site takes it;
// documents a kind code tells apart are two.
TEST_F(NumberGrammarEntry, EverySpellingOfOnePatentIsOneCase) {
  // The rows share one base, so a row needs a number that no earlier row of its site has stored,
  // or its first add would fail. Another site may repeat it: US7654321B2 is added at site 30 and
  // again at site 250. The order of the spellings matters where only some carry a kind code, since
  // the first decides what is stored: EP1234567 stays bare at site 11 though EP1234567A1 comes
  // next, while EP-A1-1234568 is stored as EP1234568A1.
  const struct {
    const char* site;
    const char* option;
    const char* column;
    std::vector<std::string> spellings;  // the first is stored, the others meet it
    const char* stored;
  } cases[] = {
      {"30", "--reg", "RegNO", {"US7654321B2", "7654321", "7654321 B2", "us7654321", "7.654.321", "7,654,321.", "US 7,654,321 B2."}, "7654321"},
      {"31",
       "--pub",
       "PubNO",
       {"US 2010/0123456 A1", "US 2010-0123456 A1", "US2010123456", "US20100123456A1"},
       "20100123456"},
      {"80", "--app", "AppNO", {"au 2010201234 A1", "2010201234", "AU2010201234"}, "2010201234"},
      {"11", "--pub", "PubNO", {"WO2010/123456", "WO2010123456", "wo 2010/123456 A1", "WO/2010/123456"}, "WO2010123456"},
      {"11", "--pub", "PubNO", {"JP3123456B2", "JP3123456 B1"}, "JP3123456B2"},
      {"11", "--pub", "PubNO", {"JP3123456U", "jp3123456 U"}, "JP3123456U"},
      {"11", "--pub", "PubNO", {"EP1234567", "EP1234567A1", "EP1234567 B1", "EP1234567."}, "EP1234567"},
      // Each office's spellings of one patent, as users meet them printed.
      {"11", "--pub", "PubNO", {"EP0123456A1", "EP123456A1"}, "EP0123456A1"},
      {"11", "--pub", "PubNO", {"US 2010/0123456 A1", "US20100123456A1", "US2010123456"}, "US2010123456A1"},
      {"11", "--pub", "PubNO", {"KR10-2010-0012345", "KR20100012345A"}, "KR20100012345A"},
      {"60",
       "--ipno",
       "IPNO",
       {"JP2005-123456", "2005123456", "JP,2005-123456,A", "JP-A-2005-123456", "jp 2005-123456 a"},
       "JP,2005-123456,A"},
      {"70",
       "--app",
       "AppNO",
       {"10-2010-0012345", "1020100012345", "KR 10-2010-0012345", "10 2010 0012345", "20100012345"},
       "1020100012345"},
      {"110", "--app", "AppNO", {"201647012345", "IN201647012345", "201647012345 A"}, "201647012345"},
      {"200", "--app", "AppNO", {"99123456", "099123456", "TW 99123456", "TW099123456"}, "099123456"},
      {"200", "--app", "AppNO", {"TW 92123456", "092123456", "92123456"}, "092123456"},
      {"201", "--app", "AppNO", {"092123457", "TW 92123457"}, "092123457"},
      {"250", "--ipno", "IPNO", {"US7654321B2", "US7654321"}, "US7654321B2"},
      {"11", "--pub", "PubNO", {"CN101234567A", "CN101234567"}, "CN101234567A"},
      {"1", "--app", "AppNO", {"CN 2010 1 0123456.7", "2010 1 0123456.7", "ZL201010123456.7"}, "201010123456.7"},
      {"251", "--app", "AppNO", {"ZL201010123457.7", "2010 1 0123457.7"}, "201010123457.7"},
      {"30", "--reg", "RegNO", {"D1,012,345", "USD1012345S"}, "D1012345"},
      // An international publication: a four-digit year and a six-digit serial.
      {"11",
       "--pub",
       "PubNO",
       {"WO 98/12345", "WO1998012345A1", "WO 1998/12345", "WO9812345", "wo98/12345 A1"},
       "WO1998012345"},
      {"250", "--ipno", "IPNO", {"WO1998012346A1", "WO 98/12346", "WO 1998/12346"}, "WO1998012346A1"},
      {"250", "--ipno", "IPNO", {"WO/2010/123457", "WO2010123457"}, "WO2010123457"},
      {"30", "--reg", "RegNO", {"Re. 38,123", "RE38123", "USRE38123E1", "RE 38,123 E."}, "RE38123"},
      {"30", "--reg", "RegNO", {"Des. 512,345", "D512,345", "USD512345S"}, "D512345"},
      {"11", "--app", "AppNO", {"DE 10 2010 012 345.6", "DE102010012345"}, "DE102010012345"},
      {"11", "--app", "AppNO", {"PCT/US2010/012345", "PCT/US2010/12345", "WO2010US012345"}, "WO2010US012345"},
      // The forms publications are cited in: search reports, Espacenet, court papers.
      {"250", "--ipno", "IPNO", {"EP-A-1 234 567", "EP1234567"}, "EP1234567"},
      {"11", "--pub", "PubNO", {"EP-A1-1234568", "EP1234568", "EP-A-1 234 568"}, "EP1234568A1"},
      {"11", "--pub", "PubNO", {"EP1234569 (B1)", "EP1234569"}, "EP1234569B1"},
      {"30", "--reg", "RegNO", {"US-A-5 123 456", "5,123,456", "U.S. Pat. No. 5,123,456"}, "5123456"},
      {"11", "--pub", "PubNO", {"US-A-5 123 457", "US5123457"}, "US5123457A"},
      {"11", "--pub", "PubNO", {"WO-A-98/12347", "WO 98/12347", "WO1998012347A1"}, "WO1998012347"},
      {"11", "--pub", "PubNO", {"DE-A-195 12 345", "DE19512345A1", "DE 195 12 345"}, "DE19512345A"},
      {"250", "--ipno", "IPNO", {"DE-A-195 12 346", "DE 195 12 346 A"}, "DE19512346A"},
      {"11", "--pub", "PubNO", {"GB-A-2 123 456", "GB2123456A", "GB2123456"}, "GB2123456A"},
      {"60", "--ipno", "IPNO", {"JP-A-10-123456", "JP H10-123456 A", "1998-123456", "JP 10-123456 A"},
       "JP,1998-123456,A"},
      {"11", "--pub", "PubNO", {"JP 10-123457 A", "JPH10123457A", "JP-A-10-123457"}, "JPH10123457A"},
      {"31", "--pub", "PubNO", {"US2010123458 (A1)", "US 2010/0123458 A1"}, "20100123458"},
      {"250", "--ipno", "IPNO", {"US2010123458 (A1)", "US20100123458A1"}, "US20100123458A1"},
      {"30", "--reg", "RegNO", {"U.S. Pat. No. 7,654,329", "7654329", "US7654329B2"}, "7654329"},
      {"250", "--ipno", "IPNO", {"U.S. Pat. No. 7,654,323", "US 7,654,323"}, "US7654323"},
      {"11", "--app", "AppNO", {"DE 195 12 345.6", "DE19512345"}, "DE19512345"},
      {"11", "--app", "AppNO", {"WO2010US012346", "PCT/US2010/012346"}, "WO2010US012346"},
  };
  // Counts first spellings alone, so the last check fails if any later spelling was stored as a
  // case of its own.
  int stored = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.site) + " " + c.spellings.front());
    const std::string id = Added({"--site", c.site, c.option, c.spellings.front()});
    ++stored;
    // The stored form may be longer than what was typed. WO 98/12345 gets a four-digit year and a
    // six-digit serial, 1998 and 012345; TW 92123456 is filled up to nine digits, 092123456;
    // JP-A-10-123456 counts its year in the Heisei era, whose year 10 is 1998, so site 60 stores
    // JP,1998-123456,A.
    EXPECT_EQ(Value(std::string("SELECT ") + c.column + " FROM CaseInfo WHERE ID = '" + id + "'"), c.stored);
    for (std::size_t i = 1; i < c.spellings.size(); ++i) {
      SCOPED_TRACE(c.spellings[i]);
      const Outcome again = Brivo({"case", "add", "--site", c.site, c.option, c.spellings[i]});
      EXPECT_EQ(again.code, 1) << again.out;
      EXPECT_NE(again.err.find("already has a case with"), std::string::npos) << again.err;
      // The id must be that of this row's case. JP3123456B2 and JP3123456U differ only in the kind
      // code, and when the second is repeated both are in the base, so a message naming the wrong
      // one would fail here.
      EXPECT_NE(again.err.find(": " + id), std::string::npos) << again.err;
    }
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo"), std::to_string(stored));
}

// The forms printed on the offices' own documents are taken, each stored as
// its site takes it.
TEST_F(NumberGrammarEntry, TheFormsOfTheOfficesDocumentsAreTaken) {
  // Each row is one add that must be new to its site, hence the different serials of RE 38,123 E
  // and USRE38124E1 at site 30. The site decides the stored form: 2010 1 0123456.7, with CN, ZL or
  // nothing before it, becomes 201010123456.7 at sites 1 and 251, CN201010123456 at site 2 and
  // 201010123456 at site 7, the last two without the check digit.
  const struct {
    const char* site;
    const char* option;
    const char* column;
    const char* typed;
    const char* stored;
  } cases[] = {
      {"30", "--reg", "RegNO", "D1,012,345", "D1012345"},
      {"30", "--reg", "RegNO", "D 512,345", "D512345"},
      {"30", "--reg", "RegNO", "RE 38,123 E", "RE38123"},
      {"11", "--pub", "PubNO", "US 2010/0123456 A1", "US2010123456A1"},
      {"11", "--pub", "PubNO", "USD512345S", "USD512345S"},
      {"11", "--pub", "PubNO", "USRE38123E", "USRE38123E"},
      {"11", "--pub", "PubNO", "TWI123456B", "TWI123456B"},
      {"11", "--pub", "PubNO", "KR10-1234567", "KR101234567"},
      {"11", "--pub", "PubNO", "KR10-2010-0012345", "KR20100012345A"},
      {"11", "--pub", "PubNO", "DE 10 2010 012 345 A1", "DE102010012345A1"},
      {"80", "--app", "AppNO", "AU 2011 000 001", "2011000001"},
      {"11", "--app", "AppNO", "EP 10 123 456.7", "EP10123456"},
      {"1", "--app", "AppNO", "CN 2010 1 0123456.7", "201010123456.7"},
      {"2", "--app", "AppNO", "2010 1 0123456.7", "CN201010123456"},
      {"7", "--app", "AppNO", "ZL201010123456.7", "201010123456"},
      {"251", "--app", "AppNO", "ZL 2010 1 0123456.7", "201010123456.7"},
      {"11", "--pub", "PubNO", "DE 195 12 345 A1", "DE19512345A1"},
      {"11", "--pub", "PubNO", "DE 44 12 345 C2", "DE4412345C2"},
      {"11", "--pub", "PubNO", "ES2345678T3", "ES2345678T3"},
      {"11", "--pub", "PubNO", "CH712345A5", "CH712345A5"},
      {"11", "--pub", "PubNO", "AU 714567 B2", "AU714567B2"},
      {"250", "--ipno", "IPNO", "DE 195 12 345 A1", "DE19512345A1"},
      {"250", "--ipno", "IPNO", "DE 44 12 345 C2", "DE4412345C2"},
      {"250", "--ipno", "IPNO", "ES2345678T3", "ES2345678T3"},
      {"250", "--ipno", "IPNO", "CH712345A5", "CH712345A5"},
      {"250", "--ipno", "IPNO", "AU 714567 B2", "AU714567B2"},
      {"11", "--app", "AppNO", "JP 2010-123456", "JP2010123456"},
      {"11", "--app", "AppNO", "KR 10-2010-0012345", "KR1020100012345"},
      {"11", "--app", "AppNO", "US 12/345,678", "US12345678"},
      {"30", "--reg", "RegNO", "USRE38124E1", "RE38124"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.site) + " " + c.typed);
    const std::string id = Added({"--site", c.site, c.option, c.typed});
    EXPECT_EQ(Value(std::string("SELECT ") + c.column + " FROM CaseInfo WHERE ID = '" + id + "'"), c.stored);
  }
}

// Rows an earlier base stored with full-width digits, or in a spelling the
// grammar reads, are met by the number typed now.
TEST_F(NumberGrammarEntry, RowsOfEarlierBasesAreMetInAnySpelling) {
  // column and option name the same kind of number in each row, as RegNO and --reg do. Some old
  // forms differ in more than the width of their digits: 20100012345 lacks the leading 10 of the
  // number typed, and H10-123456 has the era's year where 1998 is typed.
  const struct {
    const char* site;
    const char* column;
    const char* storedBefore;
    const char* option;
    const char* typed;
  } cases[] = {
      {"30", "RegNO", "\uff17\uff16\uff15\uff14\uff13\uff12\uff11", "--reg", "7654321"},
      {"30", "RegNO", "\uff24\uff15\uff11\uff12\uff0c\uff13\uff14\uff15", "--reg", "D512,345"},
      {"31", "PubNO", "\uff12\uff10\uff11\uff10\uff10\uff11\uff12\uff13\uff14\uff15\uff16", "--pub",
       "US 2010/0123456 A1"},
      {"60", "PubNO", "H10-123456", "--pub", "1998-123456"},
      {"70", "AppNO", "10-2011-0012345", "--app", "KR1020110012345"},
      {"1", "AppNO", "ZL\uff12\uff10\uff11\uff11\uff11\uff10\uff11\uff12\uff13\uff14\uff15\uff16.7",
       "--app", "2011 1 0123456.7"},
      // International publications, Taiwanese applications and Korean years
      // and serials as they were stored before they had one form.
      {"11", "PubNO", "WO9812345", "--pub", "WO 98/12345"},
      {"11", "PubNO", "WO199812346", "--pub", "WO1998012346A1"},
      {"250", "IPNO", "WO9812347A1", "--ipno", "WO 1998/12347"},
      {"200", "AppNO", "99123456", "--app", "099123456"},
      {"201", "AppNO", "92123457", "--app", "TW 092123457"},
      {"70", "AppNO", "20100012345", "--app", "10-2010-0012345"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.site) + " " + c.typed);
    // The last group of the id needs twelve digits: ten are fixed and n fills two, so 3 gives
    // 000000000103. A table of more than a hundred rows would make the id too long.
    const std::string id = "{0D0D0D0D-0000-4000-8000-0000000001" + std::string(n < 10 ? "0" : "") + std::to_string(n) + "}";
    ++n;
    // The row is written by SQL because case add would store the number in its present form, and
    // there would be no old spelling to meet.
    hosttest::ExecInBase(base, std::string("INSERT INTO CaseInfo (ID, SiteID, ") + c.column +
                                   ", DownloadStatusID, IsDeleted, CreatedBy) VALUES ('" + id + "', '" + c.site +
                                   "', '" + c.storedBefore + "', '0', '0', 'brivo')");
    const Outcome again = Brivo({"case", "add", "--site", c.site, c.option, c.typed});
    EXPECT_EQ(again.code, 1) << again.out;
    EXPECT_NE(again.err.find(": " + id), std::string::npos) << again.err;
  }
  // n is now the number of rows inserted above, so an equal count means that no add made a second
  // case beside the old one.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo"), std::to_string(n));
}

// A design patent by its own number and by its registration number is one
// case, whichever is given first.
TEST_F(NumberGrammarEntry, OwnAndRegistrationNumberAreOneCaseInEitherOrder) {
  // The second add gives the number under the other option, so it meets the case only if the two
  // options are compared as one number. D51234 and D051,234 are equal once the comma and the zero
  // before the digits are left out. Each order has a number of its own, because both run in one
  // base.
  const struct {
    const char* firstOption;
    const char* first;
    const char* secondOption;
    const char* second;
  } orders[] = {{"--ipno", "D51234", "--reg", "D051,234"}, {"--reg", "D051,235", "--ipno", "D51235"}};
  for (const auto& o : orders) {
    SCOPED_TRACE(o.first);
    const std::string id = Added({"--site", "30", o.firstOption, o.first});
    const Outcome again = Brivo({"case", "add", "--site", "30", o.secondOption, o.second});
    EXPECT_EQ(again.code, 1) << again.out;
    EXPECT_NE(again.err.find(": " + id), std::string::npos) << again.err;
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo"), "2");
}

// The address the download asks carries the number as the site takes it:
// "s1=7654321.PN.", never "7654321%20B2".
TEST_F(NumberGrammarEntry, TheDownloadAsksTheSiteForTheBareNumber) {
  // Two servers stand for the two the configuration names, so a download that asks the wrong one
  // leaves the right one without requests and fails.
  testsupport::FixtureServer patents;
  testsupport::FixtureServer applications;
  hosttest::ExecInBase(base, "UPDATE SystemConfig SET Value = '" + patents.Url("") + "' WHERE NameE = 'USPatFTServer'");
  hosttest::ExecInBase(base,
                       "UPDATE SystemConfig SET Value = '" + applications.Url("") + "' WHERE NameE = 'USAppFTServer'");
  const std::string granted = Added({"--site", "30", "--reg", "US 7,654,321 B2"});
  // Typed as D51234, yet expected in the address as D051,234: the digits are filled up to six and
  // take a comma.
  const std::string design = Added({"--site", "30", "--reg", "D51234"});
  const std::string published = Added({"--site", "31", "--pub", "US 2010/0123456 A1"});
  // A zero before the number, full-width or not, is no part of it.
  const std::string zero = Added({"--site", "30", "--reg", "\uff10\uff17\uff16\uff15\uff14\uff13\uff12\uff18"});
  EXPECT_EQ(Value("SELECT RegNO FROM CaseInfo WHERE ID = '" + zero + "'"), "7654328");
  // An earlier base's number with its kind code is sent without it too.
  hosttest::ExecInBase(base, "INSERT INTO CaseInfo (ID, SiteID, RegNO, DownloadStatusID, IsDeleted, CreatedBy) VALUES "
                             "('{0D0D0D0D-0000-4000-8000-000000000030}', '30', '7654322 B2', '0', '0', 'brivo')");
  // number is only a part of the address, the part where the number stands. In the last row %22 is
  // an encoded quotation mark, and the number is the year 2010 with the seven-digit serial
  // 0123456.
  const struct {
    testsupport::FixtureServer* site;
    std::string id;
    std::string number;  // as the address carries it
  } cases[] = {
      {&patents, granted, "s1=7654321.PN.&OS=PN/7654321&RS=PN/7654321"},
      {&patents, design, "s1=D051,234.PN."},
      {&patents, zero, "s1=7654328.PN.&OS=PN/7654328&RS=PN/7654328"},
      {&patents, "{0D0D0D0D-0000-4000-8000-000000000030}", "s1=7654322.PN."},
      {&applications, published, "s1=%2220100123456%22.PGNR.&OS=DN/20100123456"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    // The patents server is used by several rows and keeps its requests, so without this the first
    // target would be the first row's each time.
    c.site->ClearRequests();
    const std::vector<std::string> targets = AskedFor(*c.site, c.id);
    ASSERT_FALSE(targets.empty());
    EXPECT_NE(targets.front().find(c.number), std::string::npos) << targets.front();
    // %20 is an encoded blank, which is how the blank of 7654322 B2 would show if the number were
    // sent as it was inserted.
    EXPECT_EQ(targets.front().find("%20"), std::string::npos) << targets.front();
  }
}

// The words court papers and briefs write before a US number name its
// kind ("U.S. Patent No." was taken, "US Patent No." and "USP" refused): each
// spelling meets the number as the office prints it, in either order; the
// words of another kind than the site's are refused, nothing stored.
TEST_F(NumberGrammarEntry, CourtPapersWordsNameTheKindOfTheNumber) {
  // words and printed swap places in the loop, so stored has to come out the same from either. At
  // sites 11 and 250 a row therefore gives the kind code in both spellings or in neither. U.S.
  // Pub. No. 2010/0123463 A1 becomes US2010123463A1 at site 11, without the serial's leading zero,
  // while site 250 keeps that zero.
  const struct {
    const char* site;
    const char* option;
    const char* column;
    const char* words;
    const char* printed;
    const char* stored;
  } pairs[] = {
      {"30", "--reg", "RegNO", "US Patent No. 7,654,331", "7,654,331", "7654331"},
      {"30", "--reg", "RegNO", "U.S. Pat. 7,654,332", "US7654332B2", "7654332"},
      {"30", "--reg", "RegNO", "USP 7,654,333", "7654333", "7654333"},
      {"30", "--reg", "RegNO", "USP7654334", "U.S. Patent No. 7,654,334", "7654334"},
      {"31", "--pub", "PubNO", "U.S. Pub. No. 2010/0123461 A1", "US 2010/0123461 A1", "20100123461"},
      {"31", "--pub", "PubNO", "U.S. Patent Application Publication No. 2010/0123462", "US20100123462A1",
       "20100123462"},
      {"11", "--pub", "PubNO", "U.S. Pub. No. 2010/0123463 A1", "US2010123463A1", "US2010123463A1"},
      {"11", "--pub", "PubNO", "USP 7,654,335", "US7654335", "US7654335"},
      {"11", "--app", "AppNO", "U.S. Ser. No. 10/123,461", "US 10/123,461", "US10123461"},
      {"250", "--ipno", "IPNO", "U.S. Pub. No. 2010/0123464 A1", "US20100123464A1", "US20100123464A1"},
  };
  for (const auto& c : pairs) {
    for (const bool wordsFirst : {true, false}) {
      const std::string first = wordsFirst ? c.words : c.printed;
      const std::string second = wordsFirst ? c.printed : c.words;
      SCOPED_TRACE(std::string(c.site) + " " + first + " then " + second);
      const std::string id = Added({"--site", c.site, c.option, first});
      EXPECT_EQ(Value(std::string("SELECT ") + c.column + " FROM CaseInfo WHERE ID = '" + id + "'"), c.stored);
      const Outcome again = Brivo({"case", "add", "--site", c.site, c.option, second});
      EXPECT_EQ(again.code, 1) << again.out;
      EXPECT_NE(again.err.find(": " + id), std::string::npos) << again.err;
      // Empties the base for the other order, whose first add must store a case again, and in the
      // end for the count after the refused rows below.
      hosttest::ExecInBase(base, "DELETE FROM CaseInfo");
    }
  }
  // In some rows the digits would suit the site and the words alone decide: 2010/0123456 is a
  // publication's number, but called a patent it is refused at site 31. In others the words suit
  // the option and the digits do not, as with U.S. Pub. No. 7,654,321 at site 11.
  const struct {
    const char* site;
    const char* option;
    const char* typed;
    const char* form;
  } refused[] = {
      {"30", "--reg", "U.S. Pub. No. 2010/0123456", "which is a US patent number"},
      {"30", "--reg", "U.S. Ser. No. 10/123,456", "which is a US patent number"},
      {"31", "--pub", "U.S. Patent No. 2010/0123456", "which is a US publication number"},
      {"31", "--pub", "USP 7,654,321", "which is a US publication number"},
      {"11", "--pub", "U.S. Ser. No. 10/123,456", "which is a publication number"},
      {"11", "--pub", "U.S. Ser. No. 10123456", "which is a publication number"},
      {"11", "--pub", "U.S. Pub. No. 7,654,321", "which is a publication number"},
      {"11", "--app", "U.S. Patent No. 7,654,321", "which is an application number"},
      // A Korean trademark is no patent: never the patent's "KR20100012345A".
      {"11", "--pub", "KR 40-2010-0012345", "which is a publication number"},
      {"250", "--ipno", "KR4020100012345", "which is a publication number"},
  };
  for (const auto& c : refused) ExpectRefused(c.site, c.option, c.typed, c.form);
  // Counted before the patent below is added, which shares its year and serial with the refused
  // trademark and has to be stored as new.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo"), "0");
  // The patent the trademark was taken as is a case of its own.
  Added({"--site", "11", "--pub", "KR 10-2010-0012345 A"});
}

// After a download, which writes the page's number ("7,654,321"), the
// court papers' spellings still meet the case.
TEST_F(NumberGrammarEntry, CourtPapersWordsMeetTheDownloadedCase) {
  testsupport::FixtureServer patents;
  hosttest::ExecInBase(base, "UPDATE SystemConfig SET Value = '" + patents.Url("") + "' WHERE NameE = 'USPatFTServer'");
  patents.On({.path = "/netacgi/nph-Parser"},
             testsupport::Reply::Ok(testsupport::ReadFileBytes(testsupport::FixturePath("sites/us_patft/case.html"))));
  const std::string id = Added({"--site", "30", "--reg", "USP 7,654,321"});
  // This call runs the download as well as listing its requests, so the status check and the later
  // adds depend on it coming first.
  const std::vector<std::string> asked = AskedFor(patents, id);
  ASSERT_FALSE(asked.empty());
  EXPECT_NE(asked.front().find("s1=7654321.PN."), std::string::npos) << asked.front();
  // The spellings below would also meet a case that was only added, so the status the download
  // leaves is checked before them.
  EXPECT_EQ(Value("SELECT DownloadStatusID FROM CaseInfo WHERE ID = '" + id + "'"), "8");
  for (const char* typed :
       {"USP 7,654,321", "US Patent No. 7654321", "U.S. Pat. 7,654,321", "U.S. Patent No. 7,654,321", "7,654,321"}) {
    SCOPED_TRACE(typed);
    const Outcome again = Brivo({"case", "add", "--site", "30", "--reg", typed});
    EXPECT_EQ(again.code, 1) << again.out;
    EXPECT_NE(again.err.find(": " + id), std::string::npos) << again.err;
  }
}

// "98123456" (eight digits without the check digit) was fetched from the
// design page: the type digit is the number's third, not the text's fifth.
TEST_F(NumberGrammarEntry, SiteOneAsksThePageOfTheNumbersType) {
  testsupport::FixtureServer office;
  hosttest::ExecInBase(base,
                       "UPDATE SystemConfig SET Value = '" + office.Url("") + "' WHERE NameE = 'SIPOSearchServer'");
  // The year's length moves the type digit. 98123456 has a two-digit year, so its third digit, 1,
  // counts, and the fifth, 3, would lead to the design page; 201030123456.7 has a four-digit year,
  // so there the fifth, 3, is right. Types 1 and 2 share a page and differ in leixin, fmzl and
  // syxx, while 3 has another page.
  const struct {
    const char* typed;
    const char* page;  // as the address carries it
  } cases[] = {
      {"98123456", "/sipo/zljs/hyjs-yx-new.jsp?recid=CN98123456&leixin=fmzl"},
      {"98223456", "/sipo/zljs/hyjs-yx-new.jsp?recid=CN98223456&leixin=syxx"},
      {"98323456", "/sipo/zljs/hyjs-browsewg.jsp?recid=CN98323456&leixin=wgzl"},
      {"98123457.7", "/sipo/zljs/hyjs-yx-new.jsp?recid=CN98123457.7&leixin=fmzl"},
      {"CN 2010 3 0123456.7", "/sipo/zljs/hyjs-browsewg.jsp?recid=CN201030123456.7&leixin=wgzl"},
  };
  testsupport::FastClock fast;
  testsupport::ScopedClock scoped{fast};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string id = Added({"--site", "1", "--app", c.typed});
    // Cleared after the add and just before the download, so the first request is the one this
    // download opens with.
    office.ClearRequests();
    Brivo({"download", "--items", "basic", id});
    ASSERT_FALSE(office.Requests().empty());
    // The whole address is compared, so the number's form counts too: CN is put before it, a check
    // digit that was typed stays, as in CN98123457.7, and none is added to 98123456.
    EXPECT_EQ(office.Requests().front().target, c.page);
  }
}

}  // namespace
