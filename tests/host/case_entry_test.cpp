// Cases as users type them and take them back: numbers pasted with blanks,
// bytes that are no text, numbers no site has, the same number twice, and
// the deletion of a case, which the download then never meets again.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/base_directory.h"
#include "host/base_directory_lock.h"
#include "tests/host/base_sql.h"
#include "tests/host/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

using hosttest::Outcome;

std::string Repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

class CaseEntry : public ::testing::Test {
 protected:
  void SetUp() override { brivo::host::InitBaseDirectory(base); }
  Outcome Brivo(std::vector<std::string> args) const {
    args.insert(args.end(), {"--base", base});
    return hosttest::RunInProcess(args);
  }
  std::string Value(const std::string& sql) const { return hosttest::ValueInBase(base, sql); }
  std::string Added(const std::vector<std::string>& numbers) const {
    std::vector<std::string> args = {"case", "add"};
    args.insert(args.end(), numbers.begin(), numbers.end());
    const Outcome o = Brivo(args);
    EXPECT_EQ(o.code, 0) << o.err;
    return o.out.substr(0, o.out.find('\n'));
  }

  testsupport::TempDir work;
  std::string base = work / "base";
};

// A number is stored in the form the site's rules give it, without the
// blanks a paste leaves, so the same application is found again however
// it was typed.
TEST_F(CaseEntry, NumbersAreStoredTrimmedAndFoundAgain) {
  const struct {
    const char* site;
    const char* typed;
    const char* column;
    const char* stored;
    const char* again;  // the same number typed another way
  } cases[] = {
      {"1", "CN 201010123456.7", "AppNO", "201010123456.7", "CN201010123456.7"},
      {"1", "  cn  200810012345.6 ", "AppNO", "200810012345.6", "200810012345.6"},
      {"2", "CN  201010123456.7", "AppNO", "CN201010123456", "201010123456.7"},
      {"7", "CN 200910123456.X", "AppNO", "200910123456", "CN200910123456.X"},
      {"80", " 2010201234 ", "AppNO", "2010201234", "2010201234"},
      {"31", "20100054321\t", "PubNO", "20100054321", " 20100054321"},
      {"11", " EP 1234567", "PubNO", "EP1234567", "EP1234567"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.site) + " '" + c.typed + "'");
    const std::string option = std::string(c.column) == "AppNO" ? "--app" : "--pub";
    if (std::string(c.site) == "7") {
      ASSERT_EQ(Brivo({"site", "set", "7", "PageURL", "http://cprs.example.org/detail"}).code, 0);
    }
    const std::string id = Added({"--site", c.site, option, c.typed});
    EXPECT_EQ(Value(std::string("SELECT ") + c.column + " FROM CaseInfo WHERE ID = '" + id + "'"), c.stored);
    const Outcome twice = Brivo({"case", "add", "--site", c.site, option, c.again});
    EXPECT_EQ(twice.code, 1);
    EXPECT_NE(twice.err.find("already has a case with"), std::string::npos) << twice.err;
    EXPECT_NE(twice.err.find(": " + id), std::string::npos) << twice.err;
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo"), "7");
}

// One patent is one case however the letters of its number were typed: the
// check digit of a Chinese application number is stored in one form, and
// the duplicate check ignores letter case, as a server's collation does,
// also against rows stored before in another case.
TEST_F(CaseEntry, OnePatentIsOneCaseHoweverItsLettersAreTyped) {
  hosttest::ExecInBase(base, "INSERT INTO CaseInfo (ID, SiteID, AppNO, CreatedBy) VALUES "
                             "('{0C0C0C0C-0000-4000-8000-000000000002}', '1', '201310123456.x', 'brivo')");
  const struct {
    const char* site;
    const char* option;
    const char* typed;
    const char* column;
    const char* stored;  // null: stored before, as the row above
    std::vector<std::string> again;
  } cases[] = {
      {"1", "--app", "201210123456.X", "AppNO", "201210123456.X",
       {"201210123456.x", "201210123456X", "cn201210123456x", "CN 201210123456.x"}},
      {"1", "--app", "201110123456x", "AppNO", "201110123456.X", {"201110123456.X", "CN201110123456X"}},
      {"1", "--app", "2009101234567", "AppNO", "200910123456.7", {"200910123456.7", "cn200910123456.7"}},
      {"2", "--app", "201410123456x", "AppNO", "CN201410123456", {"cn201410123456.X", "CN201410123456"}},
      {"31", "--pub", "us20050000001", "PubNO", "20050000001", {"US20050000001", "Us20050000001"}},
      {"1", "--app", "201310123456.X", "AppNO", nullptr, {"201310123456X", "201310123456.x"}},
  };
  int stored = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.site) + " " + c.typed);
    std::string id = "{0C0C0C0C-0000-4000-8000-000000000002}";
    std::vector<std::string> typed = {c.typed};
    if (c.stored) {
      id = Added({"--site", c.site, c.option, c.typed});
      ++stored;
      EXPECT_EQ(Value(std::string("SELECT ") + c.column + " FROM CaseInfo WHERE ID = '" + id + "'"), c.stored);
      typed.clear();
    }
    typed.insert(typed.end(), c.again.begin(), c.again.end());
    for (const std::string& again : typed) {
      SCOPED_TRACE(again);
      const Outcome twice = Brivo({"case", "add", "--site", c.site, c.option, again});
      EXPECT_EQ(twice.code, 1) << twice.out;
      EXPECT_NE(twice.err.find("already has a case with"), std::string::npos) << twice.err;
      EXPECT_NE(twice.err.find(": " + id), std::string::npos) << twice.err;
    }
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo"), std::to_string(stored));
}

// One patent is one case however its number was pasted: from a web page or
// a PDF it comes with no-break or ideographic spaces, zero-width and
// direction marks, full-width letters and digits, or two blanks for one.
TEST_F(CaseEntry, OnePatentIsOneCaseHoweverItIsPasted) {
  const struct {
    const char* site;
    const char* option;
    const char* column;
    const char* typed;
    const char* stored;
    std::vector<std::string> again;
  } cases[] = {
      {"30", "--reg", "RegNO", "US7654321", "7654321",
       {"US\u00a07654321", "US\u30007654321", "US7654321\u200b", "\ufeffUS7654321", "US\u200e7654321",
        "\uff35\uff33\uff17\uff16\uff15\uff14\uff13\uff12\uff11", "US\uff17\uff16\uff15\uff14\uff13\uff12\uff11",
        "\u00a0US 7654321\u3000"}},
      {"11", "--pub", "PubNO", "EP1234567", "EP1234567",
       {"EP1234567\u00a0", "\uff25\uff301234567", "EP\u00a01234567", "EP\u20601234567"}},
      {"30", "--reg", "RegNO", "US7654322  B2", "7654322",
       {"US7654322 B2", "US7654322\u00a0B2", "US7654322\u3000\u2003B2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.site) + " " + c.typed);
    const std::string id = Added({"--site", c.site, c.option, c.typed});
    EXPECT_EQ(Value(std::string("SELECT ") + c.column + " FROM CaseInfo WHERE ID = '" + id + "'"), c.stored);
    for (const std::string& again : c.again) {
      SCOPED_TRACE(again);
      const Outcome twice = Brivo({"case", "add", "--site", c.site, c.option, again});
      EXPECT_EQ(twice.code, 1) << twice.out;
      EXPECT_NE(twice.err.find("already has a case with"), std::string::npos) << twice.err;
      EXPECT_NE(twice.err.find(": " + id), std::string::npos) << twice.err;
    }
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo"), "3");
  // Full-width digits are digits.
  const std::string wide = Added({"--site", "80", "--app", "\uff12\uff10\uff11\uff10\uff12\uff10\uff11\uff12\uff13\uff14"});
  EXPECT_EQ(Value("SELECT AppNO FROM CaseInfo WHERE ID = '" + wide + "'"), "2010201234");
}

// Two hosts adding one number at once to a SQLite base store it once: the
// check and the insert are one transaction of the file.
TEST_F(CaseEntry, HostsAddingOneNumberAtOnceStoreOneCase) {
  const char* numbers[][2] = {{"201210123456.X", "201210123456x"}, {"200810012345.6", "CN200810012345.6"},
                              {"201010123456.7", "2010101234567"}, {"201410123456.1", "201410123456.1"}};
  std::vector<std::unique_ptr<testsupport::TempDir>> scratches;
  std::vector<std::unique_ptr<hosttest::StartedProgram>> runs;
  for (const auto& pair : numbers) {
    for (const char* typed : pair) {
      scratches.push_back(std::make_unique<testsupport::TempDir>());
      runs.push_back(std::make_unique<hosttest::StartedProgram>(
          scratches.back()->path(),
          std::vector<std::string>{"case", "add", "--base", base, "--site", "1", "--app", typed}));
    }
  }
  int added = 0;
  for (const auto& run : runs) {
    const hosttest::ProgramResult r = run->Wait();
    EXPECT_TRUE(r.exitCode == 0 || r.err.find("already has a case with") != std::string::npos) << r.err;
    added += r.exitCode == 0 ? 1 : 0;
  }
  EXPECT_EQ(added, 4);
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo"), "4");
  EXPECT_EQ(Value("SELECT COUNT(DISTINCT UPPER(AppNO)) FROM CaseInfo"), "4");
}

// One patent is one case however its number is written: digit groups,
// the slash of a US publication number, a kind code the site's case does
// not tell apart, a Chinese check digit given, left out or mistyped, and a
// dash pasted for a hyphen. The number the user gave is stored, the site's
// address is built from it; another patent's number is a case of its own.
TEST_F(CaseEntry, OnePatentIsOneCaseHoweverItIsWritten) {
  const struct {
    const char* site;
    const char* option;
    const char* first;
    const char* stored;  // the first as stored
    const char* second;
    bool same;
  } cases[] = {
      {"30", "--reg", "7654321", "7654321", "7,654,321", true},
      {"30", "--reg", "7,654,322", "7654322", "7654322", true},
      {"30", "--reg", "7 654 323", "7654323", "7,654,323", true},
      {"30", "--reg", "D12345", "D12345", "D012,345", true},
      {"30", "--reg", "7654324", "7654324", "7654325", false},
      {"11", "--pub", "EP 1 234 567", "EP1234567", "EP1234567", true},
      {"11", "--pub", "EP1234568A1", "EP1234568A1", "EP 1 234 568 B1", true},
      {"11", "--pub", "EP1234569", "EP1234569", "EP1234570", false},
      {"31", "--pub", "US20100123456A1", "20100123456", "US 2010/0123456 A1", true},
      {"31", "--pub", "US2010/0123457A1", "20100123457", "US20100123457A1", true},
      {"31", "--pub", "US20100123458", "20100123458", "US20100123458A1", true},
      {"31", "--pub", "US20100123459A1", "20100123459", "US20100123460A1", false},
      {"1", "--app", "CN201010123456.7", "201010123456.7", "CN201010123456", true},
      {"1", "--app", "CN201010123457.7", "201010123457.7", "CN201010123457.8", true},
      {"1", "--app", "CN201010123458", "201010123458", "201010123458.2", true},
      {"1", "--app", "CN201010123459.7", "201010123459.7", "CN201010123450.7", false},
      {"70", "--app", "10\u20132005\u20140012345", "1020050012345", "10-2005-0012345", true},
      {"70", "--app", "10\u22122005\u20120012346", "1020050012346", "10-2005-0012347", false},
  };
  ASSERT_EQ(Brivo({"site", "set", "70", "PageURL", "http://kr.example.org/detail"}).code, 0);
  int stored = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.site) + " " + c.first + " / " + c.second);
    const std::string id = Added({"--site", c.site, c.option, c.first});
    ++stored;
    const std::string column = std::string(c.option) == "--reg" ? "RegNO" : std::string(c.option) == "--pub" ? "PubNO" : "AppNO";
    EXPECT_EQ(Value("SELECT " + column + " FROM CaseInfo WHERE ID = '" + id + "'"), c.stored);
    const Outcome second = Brivo({"case", "add", "--site", c.site, c.option, c.second});
    if (c.same) {
      EXPECT_EQ(second.code, 1) << second.out;
      EXPECT_NE(second.err.find("already has a case with"), std::string::npos) << second.err;
      EXPECT_NE(second.err.find(": " + id), std::string::npos) << second.err;
    } else {
      EXPECT_EQ(second.code, 0) << second.err;
      ++stored;
    }
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo"), std::to_string(stored));
}

// The refusal named the number typed as the stored case's ("a case with
// application number 201010123456.9" when the case holds ".7").
TEST_F(CaseEntry, TheRefusalNamesTheStoredCasesNumber) {
  const struct {
    const char* site;
    const char* option;
    const char* stored;  // as typed and stored
    const char* againOption;
    const char* again;
    const char* named;
  } cases[] = {
      {"1", "--app", "201010123456.7", "--app", "CN 2010 1 0123456.9", "application number 201010123456.7: "},
      {"1", "--app", "201110123456", "--app", "201110123456.5", "application number 201110123456: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.site) + " " + c.again);
    const std::string id = Added({"--site", c.site, c.option, c.stored});
    const Outcome twice = Brivo({"case", "add", "--site", c.site, c.againOption, c.again});
    EXPECT_EQ(twice.code, 1) << twice.out;
    EXPECT_NE(twice.err.find(std::string("already has a case with ") + c.named + id), std::string::npos) << twice.err;
  }
  // A row an earlier base stored in another spelling is named as it holds it.
  const std::string earlier = "{0C0C0C0C-0000-4000-8000-000000000009}";
  hosttest::ExecInBase(base, "INSERT INTO CaseInfo (ID, SiteID, RegNO, CreatedBy) VALUES ('" + earlier +
                                 "', '30', '7,654,321', 'brivo')");
  const Outcome met = Brivo({"case", "add", "--site", "30", "--reg", "US7654321B2"});
  EXPECT_EQ(met.code, 1) << met.out;
  EXPECT_NE(met.err.find("already has a case with registration number 7,654,321: " + earlier), std::string::npos)
      << met.err;
}

// Hosts adding one patent at once, each in a spelling of its own, store
// one case of it.
TEST_F(CaseEntry, HostsAddingOnePatentInSeveralSpellingsStoreOneCase) {
  const char* numbers[][2] = {{"30", "7654321"},          {"30", "7,654,321"},       {"30", "7 654 321"},
                              {"30", "\uff17,\uff16\uff15\uff14,\uff13\uff12\uff11"}, {"31", "US 2010/0123456 A1"},
                              {"31", "US2010/0123456A1"}, {"31", "US20100123456"}, {"31", "US20100123456A1"}};
  std::vector<std::unique_ptr<testsupport::TempDir>> scratches;
  std::vector<std::unique_ptr<hosttest::StartedProgram>> runs;
  for (const auto& [site, typed] : numbers) {
    scratches.push_back(std::make_unique<testsupport::TempDir>());
    runs.push_back(std::make_unique<hosttest::StartedProgram>(
        scratches.back()->path(), std::vector<std::string>{"case", "add", "--base", base, "--site", site,
                                                           std::string(site) == "30" ? "--reg" : "--pub", typed}));
  }
  int added = 0;
  for (const auto& run : runs) {
    const hosttest::ProgramResult r = run->Wait();
    EXPECT_TRUE(r.exitCode == 0 || r.err.find("already has a case with") != std::string::npos) << r.err;
    added += r.exitCode == 0 ? 1 : 0;
  }
  EXPECT_EQ(added, 2);
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo"), "2");
}

// A user name is stamped into every case the user stores and finds the
// user's cases again: one that is not UTF-8 (stored changed, it found
// another user's case), holds a control character, or is empty as the
// tables compare it is refused, as a number would be.
TEST_F(CaseEntry, UserNamesFollowTheRuleOfNumbers) {
  // What the name 'x\xfe' was stored as: another user's case.
  hosttest::ExecInBase(base, "INSERT INTO CaseInfo (ID, SiteID, AppNO, CreatedBy) VALUES "
                             "('{0C0C0C0C-0000-4000-8000-000000000003}', '1', '201310123456.1', 'x\xEF\xBF\xBD')");
  const struct {
    std::string user;
    const char* message;
  } cases[] = {
      {"x\xfe", "option --user is not UTF-8 text"},
      {"\xc3", "option --user is not UTF-8 text"},
      {"a\tb", "option --user holds a control character"},
      {"ab\x7f", "option --user holds a control character"},
      {"ab\xc2\x85", "option --user holds a control character"},
      {"\u3000", "the user name of --user is empty"},
      {"\u00a0", "the user name of --user is empty"},
      {" \u200b\u2002", "the user name of --user is empty"},
      {"\ufeff", "the user name of --user is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"cases", "--user", c.user},
          std::vector<std::string>{"case", "add", "--site", "1", "--app", "201510123456.1", "--user", c.user}}) {
      const Outcome o = Brivo(args);
      EXPECT_EQ(o.code, 2) << o.out;
      EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
      EXPECT_EQ(o.out.find("{0C0C0C0C"), std::string::npos) << o.out;
    }
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo"), "1");
  // Names of other scripts, with blanks inside, are names.
  const Outcome own = Brivo({"cases", "--user", "\u5f20\u3000\u4e09"});
  EXPECT_EQ(own.code, 0) << own.err;
}

// What cannot be a patent number, or not one of the site, is refused with
// what is wrong, and nothing is stored.
TEST_F(CaseEntry, WhatIsNoNumberIsRefused) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--site", "1", "--app", "2008\xff\xfe" "100000"}, "option --app is not UTF-8 text"},
      {{"--site", "80", "--app", std::string(120000, '7')},
       "option --app is too long: 120000 characters, at most 255 (the length of CaseInfo.AppNO)"},
      // Counted as typed, not as folded (90,001 digits).
      {{"--site", "30", "--reg", "1" + Repeated(",234", 30000)},
       "option --reg is too long: 120001 characters, at most 255 (the length of CaseInfo.RegNO)"},
      {{"--site", "80", "--app", "hello"}, "option --app holds no digit: 'hello' is no patent number"},
      {{"--site", "11", "--app", "garbage"}, "option --app holds no digit"},
      {{"--site", "11", "--pub", "EP1234567<script>"}, "option --pub holds '<', which no patent number has"},
      {{"--site", "30", "--reg", "7654321;DROP"}, "option --reg holds ';'"},
      // Still no number once folded: a symbol, only invisible characters.
      {{"--site", "31", "--pub", "US7654321\u2192"}, "option --pub holds '\u2192', which no patent number has"},
      {{"--site", "31", "--pub", "US7654321\u00ae"}, "option --pub holds '\u00ae'"},
      {{"--site", "31", "--pub", "\u200b\ufeff"}, "option --pub needs a number"},
      {{"--site", "31", "--pub", "\u00a0\u3000"}, "option --pub needs a number"},
      // Told in characters, bounded in the UTF-16 units the column holds.
      {{"--site", "80", "--app", Repeated("\U0001F600", 200) + "1"},
       "option --app is too long: its 201 characters take 401 UTF-16 units, at most 255 fit (the length of "
       "CaseInfo.AppNO)"},
      {{"--site", "1", "--app", "123"},
       "'123' (--app) is not an application number of site 1, which takes a Chinese application number: CN "
       "(which may be left out), 8 or 12 digits and the check digit after a dot (which may also be left out), such as "
       "CN201010123456.7"},
      {{"--site", "1", "--app", "CN2010101234567.8"}, "is not an application number of site 1"},
      {{"--site", "2", "--app", "EP1234567"}, "is not an application number of site 2"},
      {{"--site", "251", "--app", "CN20101012345.6"}, "is not an application number of site 251"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"case", "add"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = Brivo(args);
    EXPECT_EQ(o.code, 2);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err.substr(0, 300);
    EXPECT_LT(o.err.size(), 1000u) << "a refusal is one line";
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo"), "0");
  // Numbers other offices write with letters and punctuation still go in.
  Added({"--site", "110", "--app", "1234/DEL/2005"});
  Added({"--site", "1", "--app", "98123456.1"});
  Added({"--site", "1", "--app", "2010101234567"});
}

// A deleted case is gone with its query links: cases no longer lists it,
// the download never meets it again, and its number can be added anew.
TEST_F(CaseEntry, DeleteRemovesACaseForGood) {
  const std::string id = Added({"--site", "1", "--app", "CN201010123456.7"});
  const std::string kept = Added({"--site", "1", "--app", "CN201010654321.0"});
  hosttest::ExecInBase(base, "INSERT INTO Query_CaseInfo (ID, QueryID, CaseInfoID) VALUES "
                             "('{0C0C0C0C-0000-4000-8000-000000000001}', '{00000000-0500-0000-0000-000000000001}', '" +
                                 id + "')");

  const Outcome deleted = Brivo({"case", "delete", id});
  ASSERT_EQ(deleted.code, 0) << deleted.err;
  EXPECT_EQ(deleted.out, "Case " + id + " deleted\n");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo WHERE ID = '" + id + "'"), "0");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Query_CaseInfo WHERE CaseInfoID = '" + id + "'"), "0");
  const Outcome listed = Brivo({"cases"});
  EXPECT_EQ(listed.out.find(id), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find(kept), std::string::npos) << listed.out;

  const struct {
    std::vector<std::string> args;
    int code;
    std::string message;
  } refused[] = {
      {{"case", "delete", id}, 1, "no case with ID " + id},
      {{"case", "delete", "42"}, 2, "'42' is no case ID"},
      {{"case", "delete"}, 2, "give the IDs of the cases to delete"},
      {{"download", id}, 1, "no case with ID " + id},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.message);
    const Outcome o = Brivo(r.args);
    EXPECT_EQ(o.code, r.code);
    EXPECT_NE(o.err.find(r.message), std::string::npos) << o.err;
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo WHERE ID = '" + kept + "'"), "1");
  Added({"--site", "1", "--app", "CN201010123456.7"});

  // While a run works on the base, no case of it is taken from under it.
  {
    const brivo::host::BaseDirectoryLock run = brivo::host::LockBaseDirectory(base, "download");
    const Outcome held = Brivo({"case", "delete", kept});
    EXPECT_EQ(held.code, 1);
    EXPECT_NE(held.err.find("another brivo is working on " + base), std::string::npos) << held.err;
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo WHERE ID = '" + kept + "'"), "1");
  const Outcome help = Brivo({"case", "--help"});
  EXPECT_NE(help.out.find("case add, case delete"), std::string::npos) << help.out;
}

}  // namespace
