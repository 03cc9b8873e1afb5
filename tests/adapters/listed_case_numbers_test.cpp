// A case a result list stored and one the user stored by hand are one case
// of one patent, whichever came first, though the list writes a US patent
// number with its commas ("7,654,321") and keys the case by the number
// without them.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/base_directory.h"
#include "host/commands.h"
#include "tests/adapters/base_database.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace {

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

class ListedCaseNumbers : public ::testing::Test {
 protected:
  void SetUp() override {
    brivo::host::InitBaseDirectory(base);
    const std::string address = server.Url("/");
    Exec("UPDATE SystemConfig SET Value = '" + server.Url("") + "' WHERE NameE = 'USPatFTServer'");
    Exec("UPDATE Site SET URL = '" + address + "', PageURL = '" + address + "', LoginURL = '" + address + "'");
  }
  void Exec(const std::string& sql) const { adaptertest::BaseExec(base, sql); }
  std::string Value(const std::string& sql) const { return adaptertest::BaseValue(base, sql); }
  Outcome Brivo(std::vector<std::string> args) const {
    args.insert(args.end(), {"--base", base});
    std::ostringstream out, err;
    const int code = brivo::host::RunBrivo(args, out, err);
    return {code, out.str(), err.str()};
  }
  Outcome Walk() const {
    return Brivo({"list", "--site", "30", "--query", "Widgets", "--items", "basic", "--page",
                  testsupport::FixturePath("sites/us_patft/results_1.html")});
  }

  testsupport::TempDir work;
  std::string base = work / "base";
  testsupport::FixtureServer server;
  testsupport::FastClock fast;
  testsupport::ScopedClock scoped{fast};
};

// The page lists 7,654,321, D512,345 and RE38,123.
TEST_F(ListedCaseNumbers, OnePatentIsOneCaseWhicheverWayItCameIn) {
  const Outcome byHand = Brivo({"case", "add", "--site", "30", "--reg", "7,654,321"});
  ASSERT_EQ(byHand.code, 0) << byHand.err;
  const std::string id = byHand.out.substr(0, byHand.out.find('\n'));

  const Outcome walk = Walk();
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo WHERE SiteID = '30'"), "3") << walk.out << walk.err;
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo WHERE RegNO IN ('7654321', '7,654,321')"), "1");

  const struct {
    const char* typed;
    const char* listed;  // the stored case's number as the list wrote it
  } again[] = {
      {"7654321", "7,654,321"}, {"7 654 321", "7,654,321"}, {"D512345", "D512,345"},
      {"D512,345", "D512,345"}, {"RE38123", "RE38,123"},    {"\uff32\uff25\uff13\uff18,123", "RE38,123"},
  };
  for (const auto& a : again) {
    SCOPED_TRACE(a.typed);
    const Outcome o = Brivo({"case", "add", "--site", "30", "--reg", a.typed});
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_NE(o.err.find("already has a case with"), std::string::npos) << o.err;
    if (std::string(a.listed) != "7,654,321") {
      const std::string listedId = Value(std::string("SELECT ID FROM CaseInfo WHERE RegNO = '") + a.listed + "'");
      ASSERT_FALSE(listedId.empty());
      EXPECT_NE(o.err.find(": " + listedId), std::string::npos) << o.err;
    }
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo"), "3");
  // Another patent of the site is a case of its own.
  EXPECT_EQ(Brivo({"case", "add", "--site", "30", "--reg", "7,654,320"}).code, 0);
}

// The Australian page lists 2010201234 and 2011100002 (its summary row is
// no case) and keys each case by its number with "AU" before it; a case added by its
// application number, in any spelling, is the listed one, before the walk
// and after it.
TEST_F(ListedCaseNumbers, AnAustralianCaseAddedByHandIsTheListedOne) {
  const Outcome byHand = Brivo({"case", "add", "--site", "80", "--app", "au 2010201234 A1"});
  ASSERT_EQ(byHand.code, 0) << byHand.err;
  const std::string id = byHand.out.substr(0, byHand.out.find('\n'));
  EXPECT_EQ(Value("SELECT AppNO FROM CaseInfo WHERE ID = '" + id + "'"), "2010201234");

  const Outcome walk = Brivo({"list", "--site", "80", "--query", "Gadgets", "--items", "basic", "--page",
                              testsupport::FixturePath("sites/au_po/results_1.html")});
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo WHERE SiteID = '80'"), "2") << walk.out << walk.err;
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo WHERE AppNO = '2010201234'"), "1");

  const std::string listed = Value("SELECT ID FROM CaseInfo WHERE IPNO = 'AU2011100002'");
  ASSERT_FALSE(listed.empty());
  const struct {
    const char* typed;
    const std::string& met;
  } again[] = {{"2011100002", listed}, {"AU2011100002", listed}, {"au 2011100002 B2", listed},
               {"2010201234", id},     {"AU2010201234", id}};
  for (const auto& a : again) {
    SCOPED_TRACE(a.typed);
    const Outcome o = Brivo({"case", "add", "--site", "80", "--app", a.typed});
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_NE(o.err.find("already has a case with"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(": " + a.met), std::string::npos) << o.err;
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo"), "2");
}

}  // namespace
