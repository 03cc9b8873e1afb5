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

class NumberGrammarEntry : public ::testing::Test {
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
  // The targets the site was asked for while case id downloaded.
  std::vector<std::string> AskedFor(const testsupport::FixtureServer& site, const std::string& id) const {
    testsupport::FastClock fast;
    testsupport::ScopedClock scoped{fast};
    Brivo({"download", "--items", "basic", id});
    std::vector<std::string> targets;
    for (const auto& request : site.Requests()) targets.push_back(request.target);
    return targets;
  }

  testsupport::TempDir work;
  std::string base = work / "base";
};

// "7654321, 7654322" was stored as 76543217654322: one number that is none.
TEST_F(NumberGrammarEntry, TwoNumbersInOneOptionAreRefused) {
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.site) + " " + c.typed);
    const Outcome o = Brivo({"case", "add", "--site", c.site, c.option, c.typed});
    EXPECT_EQ(o.code, 2) << o.out;
    EXPECT_NE(o.err.find(c.form), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(std::string("(") + c.option + ")"), std::string::npos) << o.err;
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo"), "0");
}

// Every spelling of one patent is one case, stored as the site takes it;
// documents a kind code tells apart are two.
TEST_F(NumberGrammarEntry, EverySpellingOfOnePatentIsOneCase) {
  const struct {
    const char* site;
    const char* option;
    const char* column;
    std::vector<std::string> spellings;  // the first is stored, the others meet it
    const char* stored;
  } cases[] = {
      {"30", "--reg", "RegNO", {"US7654321B2", "7654321", "7654321 B2", "us7654321", "7.654.321"}, "7654321"},
      {"31",
       "--pub",
       "PubNO",
       {"US 2010/0123456 A1", "US 2010-0123456 A1", "US2010123456", "US20100123456A1"},
       "20100123456"},
      {"80", "--app", "AppNO", {"au 2010201234 A1", "2010201234", "AU2010201234"}, "2010201234"},
      {"11", "--pub", "PubNO", {"WO2010/123456", "WO2010123456", "wo 2010/123456 A1"}, "WO2010123456"},
      {"11", "--pub", "PubNO", {"JP3123456B2", "JP3123456 B1"}, "JP3123456B2"},
      {"11", "--pub", "PubNO", {"JP3123456U", "jp3123456 U"}, "JP3123456U"},
      {"11", "--pub", "PubNO", {"EP1234567", "EP1234567A1", "EP1234567 B1"}, "EP1234567"},
  };
  int stored = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.site) + " " + c.spellings.front());
    const std::string id = Added({"--site", c.site, c.option, c.spellings.front()});
    ++stored;
    EXPECT_EQ(Value(std::string("SELECT ") + c.column + " FROM CaseInfo WHERE ID = '" + id + "'"), c.stored);
    for (std::size_t i = 1; i < c.spellings.size(); ++i) {
      SCOPED_TRACE(c.spellings[i]);
      const Outcome again = Brivo({"case", "add", "--site", c.site, c.option, c.spellings[i]});
      EXPECT_EQ(again.code, 1) << again.out;
      EXPECT_NE(again.err.find("already has a case with"), std::string::npos) << again.err;
      EXPECT_NE(again.err.find(": " + id), std::string::npos) << again.err;
    }
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo"), std::to_string(stored));
}

// A design patent by its own number and by its registration number is one
// case, whichever is given first.
TEST_F(NumberGrammarEntry, OwnAndRegistrationNumberAreOneCaseInEitherOrder) {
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
  testsupport::FixtureServer patents;
  testsupport::FixtureServer applications;
  hosttest::ExecInBase(base, "UPDATE SystemConfig SET Value = '" + patents.Url("") + "' WHERE NameE = 'USPatFTServer'");
  hosttest::ExecInBase(base,
                       "UPDATE SystemConfig SET Value = '" + applications.Url("") + "' WHERE NameE = 'USAppFTServer'");
  const std::string granted = Added({"--site", "30", "--reg", "US 7,654,321 B2"});
  const std::string design = Added({"--site", "30", "--reg", "D51234"});
  const std::string published = Added({"--site", "31", "--pub", "US 2010/0123456 A1"});
  // An earlier base's number with its kind code is sent without it too.
  hosttest::ExecInBase(base, "INSERT INTO CaseInfo (ID, SiteID, RegNO, DownloadStatusID, IsDeleted, CreatedBy) VALUES "
                             "('{0D0D0D0D-0000-4000-8000-000000000030}', '30', '7654322 B2', '0', '0', 'brivo')");
  const struct {
    testsupport::FixtureServer* site;
    std::string id;
    std::string number;  // as the address carries it
  } cases[] = {
      {&patents, granted, "s1=7654321.PN.&OS=PN/7654321&RS=PN/7654321"},
      {&patents, design, "s1=D051,234.PN."},
      {&patents, "{0D0D0D0D-0000-4000-8000-000000000030}", "s1=7654322.PN."},
      {&applications, published, "s1=%2220100123456%22.PGNR.&OS=DN/20100123456"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    c.site->ClearRequests();
    const std::vector<std::string> targets = AskedFor(*c.site, c.id);
    ASSERT_FALSE(targets.empty());
    EXPECT_NE(targets.front().find(c.number), std::string::npos) << targets.front();
    EXPECT_EQ(targets.front().find("%20"), std::string::npos) << targets.front();
  }
}

}  // namespace
