// case add for the sites whose adapter searches the site for a case (7, 11,
// 60, 200, 201, 252): a case of no number the search reads is refused,
// since it would be searched with nothing, and so is an own number the
// search does not read; another number beside a searched one is stored.
// The Japanese site's key keeps apart the documents its kind code names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/base_directory.h"
#include "tests/host/base_sql.h"
#include "tests/host/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

using hosttest::Outcome;

class SearchedSiteEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    brivo::host::InitBaseDirectory(base);
    hosttest::ExecInBase(base, "UPDATE Site SET PageURL = 'http://127.0.0.1:9/search' WHERE ID IN (7, 60)");
  }
  Outcome Brivo(std::vector<std::string> args) const {
    args.insert(args.end(), {"--base", base});
    return hosttest::RunInProcess(args);
  }
  Outcome Add(const std::vector<std::string>& numbers) const {
    std::vector<std::string> args = {"case", "add"};
    args.insert(args.end(), numbers.begin(), numbers.end());
    return Brivo(args);
  }
  std::string Value(const std::string& sql) const { return hosttest::ValueInBase(base, sql); }

  testsupport::TempDir work;
  std::string base = work / "base";
};

// "--site 60 --pub JP2005-123456A" was stored and then searched with an
// empty number and kind code; the Taiwanese sites followed the first row
// of an empty search.
TEST_F(SearchedSiteEntry, NumbersTheSearchDoesNotReadAreRefused) {
  const std::string appOnly = "by its application number (--app) alone, not by its ";
  const std::string ownOnly = "by its own case number (--ipno) alone, not by its ";
  const std::string pubOrApp = "by its publication number (--pub) or application number (--app) alone, not by its ";
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--site", "60", "--pub", "JP2005-123456A"}, ownOnly + "publication number (--pub)"},
      {{"--site", "60", "--reg", "JP3123456B2"}, ownOnly + "registration number (--reg)"},
      {{"--site", "60", "--app", "JP2005123456"}, ownOnly + "application number (--app)"},
      {{"--site", "200", "--reg", "TWI123456B"}, appOnly + "registration number (--reg)"},
      {{"--site", "200", "--ipno", "TW099123456"}, appOnly + "own case number (--ipno)"},
      {{"--site", "201", "--pub", "TW201012345A"}, appOnly + "publication number (--pub)"},
      {{"--site", "11", "--reg", "EP1234567"}, pubOrApp + "registration number (--reg)"},
      {{"--site", "11", "--ipno", "EP1234567"}, pubOrApp + "own case number (--ipno)"},
      {{"--site", "7", "--pub", "CN101234567A"}, appOnly + "publication number (--pub)"},
      // A case's own number keeps the lookup from running at all.
      {{"--site", "7", "--app", "CN200810012345.6", "--ipno", "CN200810012345"}, appOnly + "own case number (--ipno)"},
      {{"--site", "252", "--app", "CN201010123456.7", "--pub", "CN101234567A", "--ipno", "CN201010123456"},
       appOnly + "own case number (--ipno)\n"},
      {{"--site", "252", "--pub", "CN101234567A"}, appOnly + "publication number (--pub)"},
      {{"--site", "252", "--pub", "CN101234567A", "--reg", "CN101234567B"},
       appOnly + "publication number (--pub) or registration number (--reg)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[2] + " " + c.args[3]);
    const Outcome o = Add(c.args);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_NE(o.err.find("the case would never download: site " + c.args[1] + " is searched for a case " + c.says),
              std::string::npos)
        << o.err;
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo"), "0");
  // The numbers the search reads are taken.
  for (const std::vector<std::string>& taken :
       {std::vector<std::string>{"--site", "60", "--ipno", "JP2005-123456A"},
        {"--site", "200", "--app", "099123456"},
        {"--site", "201", "--app", "099123456"},
        {"--site", "11", "--pub", "EP1234567"},
        {"--site", "11", "--app", "EP 10 123 456.7"},
        {"--site", "11", "--pub", "EP1234568", "--app", "EP10123457"},
        {"--site", "7", "--app", "CN200810012345.6"},
        {"--site", "252", "--app", "CN201010123456.7"}}) {
    SCOPED_TRACE(taken[1] + " " + taken[3]);
    const Outcome o = Add(taken);
    EXPECT_EQ(o.code, 0) << o.err;
  }
}

// "--site 7 --app CN201010123456.7 --pub CN101234567A" was refused as a
// case that would never download, though the site is searched by its
// --app: the other number is stored with the case, never searched by.
TEST_F(SearchedSiteEntry, ANumberBesideASearchedOneIsStored) {
  const struct {
    std::vector<std::string> args;
    const char* column;  // of the number beside the searched one
    const char* stored;
  } cases[] = {
      {{"--site", "7", "--app", "CN201010123456.7", "--pub", "CN101234567A"}, "PubNO", "101234567A"},
      {{"--site", "11", "--pub", "EP1234567", "--reg", "EP1234567B1"}, "RegNO", "EP1234567B1"},
      {{"--site", "11", "--app", "EP10123456.7", "--reg", "EP1234568B1"}, "RegNO", "EP1234568B1"},
      {{"--site", "60", "--ipno", "JP,2005-123456,A", "--pub", "2005-123456"}, "PubNO", "2005-123456"},
      {{"--site", "200", "--app", "099123456", "--pub", "TW201012345A"}, "PubNO", "201012345"},
      {{"--site", "201", "--app", "099123457", "--reg", "TWI123456B"}, "RegNO", "I123456"},
      {{"--site", "252", "--app", "CN201010123457.7", "--pub", "CN101234568A"}, "PubNO", "CN101234568A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[3] + " " + c.args[5]);
    const Outcome o = Add(c.args);
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.err.find("never download"), std::string::npos) << o.err;
    const std::string id = o.out.substr(0, o.out.find('\n'));
    EXPECT_EQ(Value(std::string("SELECT ") + c.column + " FROM CaseInfo WHERE ID = '" + id + "'"), c.stored);
  }
}

// The help named these sites' numbers "any number".
TEST_F(SearchedSiteEntry, TheHelpNamesTheNumbersEachSearchingSiteTakes) {
  const Outcome help = Brivo({"case", "add", "--help"});
  ASSERT_EQ(help.code, 0) << help.err;
  EXPECT_EQ(help.out.find("any number"), std::string::npos) << help.out;
  for (const char* line : {"  7     --app: its adapter searches the site for the case by it\n",
                           "  11    --pub or --app: its adapter searches the site for the case by it\n",
                           "  60    --ipno: its adapter searches the site for the case by it\n",
                           "  200   --app: its adapter searches the site for the case by it\n",
                           "  201   --app: its adapter searches the site for the case by it\n",
                           "  252   --app: its adapter searches the site for the case by it\n"}) {
    EXPECT_NE(help.out.find(line), std::string::npos) << line << help.out;
  }
}

// "--reg JP3123456B2" then "--reg JP3123456U" was refused as the same
// case: the site stored the number without the kind code that tells a
// patent from a utility model or a design. Its key keeps it, and its
// spellings of one document still meet.
TEST_F(SearchedSiteEntry, JapaneseKindCodesOfOtherDocumentsAreCasesApart) {
  const struct {
    const char* first;
    const char* firstKey;
    const char* second;
    const char* secondKey;
    std::vector<std::string> again;  // the first document in other spellings
  } cases[] = {
      {"JP3123456B2", "JP,3123456,B2", "JP3123456U", "JP,3123456,U", {"JP3123456 B1", "JP-B2-3123456"}},
      {"JP H05-012345 A", "JP,1993-012345,A", "JP H05-012345 U", "JP,1993-012345,U", {"JP1993-012345A"}},
      {"JP2005-123456 A", "JP,2005-123456,A", "JP2005-123456 S", "JP,2005-123456,S",
       {"JP-A-2005-123456", "JP,2005-123456,A", "2005123456"}},
  };
  int stored = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    const Outcome first = Add({"--site", "60", "--ipno", c.first});
    ASSERT_EQ(first.code, 0) << first.err;
    const std::string id = first.out.substr(0, first.out.find('\n'));
    const Outcome second = Add({"--site", "60", "--ipno", c.second});
    ASSERT_EQ(second.code, 0) << second.err;
    const std::string other = second.out.substr(0, second.out.find('\n'));
    stored += 2;
    EXPECT_EQ(Value("SELECT IPNO FROM CaseInfo WHERE ID = '" + id + "'"), c.firstKey);
    EXPECT_EQ(Value("SELECT IPNO FROM CaseInfo WHERE ID = '" + other + "'"), c.secondKey);
    for (const std::string& again : c.again) {
      SCOPED_TRACE(again);
      const Outcome o = Add({"--site", "60", "--ipno", again});
      EXPECT_EQ(o.code, 1) << o.out;
      EXPECT_NE(o.err.find(std::string("already has a case with own case number ") + c.firstKey + ": " + id),
                std::string::npos)
          << o.err;
    }
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo"), std::to_string(stored));
}

// "JP-A-2005-123456", as citations print it, was refused.
TEST_F(SearchedSiteEntry, TheJapaneseCitationFormIsTaken) {
  const struct {
    const char* site;
    const char* option;
    const char* column;
    const char* typed;
    const char* stored;
  } cases[] = {
      {"60", "--ipno", "IPNO", "JP-A-2005-123457", "JP,2005-123457,A"},
      {"60", "--ipno", "IPNO", "JP-U-H05-012346", "JP,1993-012346,U"},
      // A Heisei year without its era, as search reports cite it.
      {"60", "--ipno", "IPNO", "JP-A-10-123456", "JP,1998-123456,A"},
      {"60", "--ipno", "IPNO", "JP 10-123457 A", "JP,1998-123457,A"},
      {"11", "--pub", "PubNO", "JP-A-2005-123456", "JP2005123456A"},
      {"11", "--pub", "PubNO", "JP-B2-3123456", "JP3123456B2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.site) + " " + c.typed);
    const Outcome o = Add({"--site", c.site, c.option, c.typed});
    ASSERT_EQ(o.code, 0) << o.err;
    const std::string id = o.out.substr(0, o.out.find('\n'));
    EXPECT_EQ(Value(std::string("SELECT ") + c.column + " FROM CaseInfo WHERE ID = '" + id + "'"), c.stored);
  }
  // From 2000 the year was printed in full: a twelfth year without its era
  // names none.
  const Outcome era = Add({"--site", "60", "--ipno", "JP-A-12-123456"});
  EXPECT_EQ(era.code, 2) << era.out;
  EXPECT_NE(era.err.find("the Japanese site's case key"), std::string::npos) << era.err;
}

}  // namespace
