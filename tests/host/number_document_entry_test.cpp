// case add compares numbers by the document they name: the forms the Open
// Patent Services write meet the number as typed, a site that serves each
// kind code's document keeps them apart, and an --app a site is searched
// by is an application's number.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/base_directory.h"
#include "tests/host/base_sql.h"
#include "tests/host/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

using hosttest::Outcome;

class NumberDocumentEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    brivo::host::InitBaseDirectory(base);
    // The sites that search for a case need their search address to take one.
    hosttest::ExecInBase(base, "UPDATE Site SET PageURL = 'http://127.0.0.1:9/search' WHERE ID IN (60, 70)");
  }
  Outcome Add(const std::string& site, const std::string& option, const std::string& number) const {
    return hosttest::RunInProcess({"case", "add", "--site", site, option, number, "--base", base});
  }
  std::string Value(const std::string& sql) const { return hosttest::ValueInBase(base, sql); }
  static std::string IdOf(const Outcome& o) { return o.out.substr(0, o.out.find('\n')); }

  testsupport::TempDir work;
  std::string base = work / "base";
};

// The service writes "EP20080012345" for "EP 08 012 345.6" and drops kind
// codes ("JP3123456" for "JP 3123456 B2"): in either order one case.
TEST_F(NumberDocumentEntry, TheServicesFormMeetsTheTypedNumberInEitherOrder) {
  const struct {
    const char* site;
    const char* option;
    const char* service;  // as the service writes it into the case
    const char* typed;
  } cases[] = {
      {"11", "--app", "EP20080012345", "EP 08 012 345.6"},
      {"11", "--app", "EP19950123456", "EP 95 123 456.7"},
      {"11", "--app", "EP20100012346", "ep10012346"},
      {"11", "--app", "KR20100012349", "KR 10-2010-0012349"},
      {"11", "--app", "JP20100123456", "JP 2010-123456"},
      {"11", "--pub", "JP3123456", "JP 3123456 B2"},
      {"11", "--pub", "JP3123457", "JP3123457U"},
      {"11", "--pub", "KR20100012345", "KR 10-2010-0012345 A"},
      {"11", "--pub", "KR20100012346", "KR10-2010-0012346"},
      {"60", "--ipno", "JP,3123458,B2", "JP3123458 B2"},
      // A German application the service writes year first; its year alone
      // tells the order ("1910" is no year of these numbers).
      {"11", "--app", "DE201910031234", "DE 10 2019 031 234.5"},
      {"11", "--app", "DE202110031234", "DE102021031234"},
      {"11", "--app", "DE201920031234", "DE 20 2019 031 234.5"},
  };
  int stored = 0;
  for (const auto& c : cases) {
    for (const bool serviceFirst : {true, false}) {
      const std::string first = serviceFirst ? c.service : c.typed;
      const std::string second = serviceFirst ? c.typed : c.service;
      SCOPED_TRACE(std::string(c.site) + " " + first + " then " + second);
      const Outcome added = Add(c.site, c.option, first);
      ASSERT_EQ(added.code, 0) << added.err;
      ++stored;
      const Outcome again = Add(c.site, c.option, second);
      EXPECT_EQ(again.code, 1) << again.out;
      EXPECT_NE(again.err.find("already has a case with"), std::string::npos) << again.err;
      EXPECT_NE(again.err.find(": " + IdOf(added)), std::string::npos) << again.err;
      // Gone again, so the other order starts from nothing.
      hosttest::ExecInBase(base, "DELETE FROM CaseInfo");
    }
  }
  EXPECT_EQ(stored, 26);
}

// Another application or grant of the same office is another case.
TEST_F(NumberDocumentEntry, AnotherDocumentIsAnotherCase) {
  const struct {
    const char* site;
    const char* option;
    const char* first;
    const char* second;
  } cases[] = {
      {"11", "--app", "EP20080012345", "EP 08 012 346.6"},
      {"11", "--app", "EP20080012347", "EP 09 012 347.6"},
      {"11", "--pub", "JP3123459", "JP3123458 B2"},
      {"11", "--pub", "KR20100012347", "KR 10-2010-0012348 A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " / " + c.second);
    EXPECT_EQ(Add(c.site, c.option, c.first).code, 0);
    const Outcome second = Add(c.site, c.option, c.second);
    EXPECT_EQ(second.code, 0) << second.err;
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo"), "8");
}

// Google serves each kind code's document on its own page: the granted
// text is a case beside its application's; a number without a kind code
// meets any of them, as it did.
TEST_F(NumberDocumentEntry, SiteTwoFiftyKeepsEachKindCodesDocument) {
  const struct {
    const char* first;
    const char* second;
    const char* secondStored;  // null: met by the first
  } cases[] = {
      {"EP1234567A1", "EP1234567B1", "EP1234567B1"},
      {"DE19512345A1", "DE19512345C2", "DE19512345C2"},
      {"CN101234567A", "CN101234567B", "CN101234567B"},
      {"EP1234568B1", "EP1234568B2", "EP1234568B2"},
      {"JP3123456B2", "JP3123456U", "JP3123456U"},
      {"EP1234569A1", "EP 1 234 569 A1", nullptr},
      {"DE 195 12 346 C2", "DE19512346C2", nullptr},
      {"EP1234560", "EP1234560B1", nullptr},
      {"CN101234568B", "CN101234568", nullptr},
      {"US7654321", "US7654321B2", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " / " + c.second);
    const Outcome first = Add("250", "--ipno", c.first);
    ASSERT_EQ(first.code, 0) << first.err;
    const Outcome second = Add("250", "--ipno", c.second);
    if (c.secondStored == nullptr) {
      EXPECT_EQ(second.code, 1) << second.out;
      EXPECT_NE(second.err.find(": " + IdOf(first)), std::string::npos) << second.err;
    } else {
      ASSERT_EQ(second.code, 0) << second.err;
      EXPECT_EQ(Value("SELECT IPNO FROM CaseInfo WHERE ID = '" + IdOf(second) + "'"), c.secondStored);
    }
  }
}

// A site searched by application number was sent a publication's or a
// grant's number, or digits no office's application has, as if it were
// one.
TEST_F(NumberDocumentEntry, AnAppThatIsNoApplicationIsRefusedNamingTheForm) {
  const struct {
    const char* site;
    const char* typed;
    const char* form;
  } refused[] = {
      {"70", "KR20100012345A", "which is a Korean application number: KR (which may be left out)"},
      {"70", "KR 10-2010-0012345 A", "which is a Korean application number"},
      {"70", "KR 10-1234567 B1", "which is a Korean application number"},
      {"70", "10-1234567", "which is a Korean application number"},
      {"70", "KR20100012345U", "which is a Korean application number"},
      {"201", "201012345", "which is a Taiwanese application number: TW (which may be left out)"},
      {"200", "TW099423456", "which is a Taiwanese application number"},
      {"201", "99023456", "which is a Taiwanese application number"},
      {"11", "EP 0 123 456", "which is an application number: the office's two letters"},
      {"11", "EP123456789", "which is an application number"},
      {"11", "EP19770012345", "which is an application number"},
      // A publication's or a grant's number of an office with its own
      // application grammar, which the download could never ask for.
      {"11", "WO2010123456", "which is an application number"},
      {"11", "WO9812345", "which is an application number"},
      {"11", "US7654321", "which is an application number"},
      {"11", "TW201012345", "which is an application number"},
      {"11", "JP3123456", "never a publication's or a grant's number"},
      // Written as a grant's, in groups of three, or named one by the words
      // before it.
      {"11", "US 10,123,456", "never a publication's or a grant's number"},
      {"11", "US 12,345,678", "never a publication's or a grant's number"},
      {"11", "US 10.123.456", "never a publication's or a grant's number"},
      {"11", "U.S. Ser. No. 10,123,456", "never a publication's or a grant's number"},
      {"11", "U.S. Patent No. 10123456", "never a publication's or a grant's number"},
      {"11", "U.S. Pub. No. 2010/0123456", "never a publication's or a grant's number"},
      // A Korean trademark.
      {"11", "KR 40-2010-0012345", "which is an application number"},
      {"70", "40-2010-0012345", "which is a Korean application number"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(std::string(c.site) + " " + c.typed);
    const Outcome o = Add(c.site, "--app", c.typed);
    EXPECT_EQ(o.code, 2) << o.out;
    EXPECT_NE(o.err.find("(--app) is not one number of the kind site " + std::string(c.site) + " takes"),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find(c.form), std::string::npos) << o.err;
  }
  EXPECT_NE(Add("70", "--app", "KR20100012345A").err.find("'KR20100012345A' (--app)"), std::string::npos);
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo"), "0");
  // Applications themselves are taken.
  const struct {
    const char* site;
    const char* typed;
    const char* stored;
  } taken[] = {
      {"70", "KR 10-2010-0012345", "1020100012345"}, {"70", "20100012346", "1020100012346"},
      {"70", "20-2010-0012347", "2020100012347"},    {"201", "100123456", "100123456"},
      {"200", "TW 103312345", "103312345"},          {"200", "92123456", "092123456"},
      {"11", "EP 08 012 345.6", "EP08012345"},       {"11", "EP20090012345", "EP20090012345"},
      {"11", "PCT/US2010/012345", "WO2010US012345"}, {"11", "US 12/345,678", "US12345678"},
      {"11", "US20080345679", "US20080345679"},      {"11", "TW099123456", "TW099123456"},
      {"11", "U.S. Ser. No. 10/123,457", "US10123457"}, {"11", "US 10/123,458", "US10123458"},
      {"11", "US10123459", "US10123459"},            {"11", "DE201910031235", "DE102019031235"},
      // Twelve German digits either order reads alike are one document.
      {"11", "DE202020031234", "DE202020031234"},
  };
  for (const auto& c : taken) {
    SCOPED_TRACE(std::string(c.site) + " " + c.typed);
    const Outcome o = Add(c.site, "--app", c.typed);
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(Value("SELECT AppNO FROM CaseInfo WHERE ID = '" + IdOf(o) + "'"), c.stored);
  }
}

// "DE202010031234" is the utility model DE 20 2010 031 234 as the office
// prints its numbers and DE 10 2020 031 234 as the service writes its own:
// refused naming both, and nothing stored; the printed groups, or the
// check digit the service never writes, tell the one meant.
TEST_F(NumberDocumentEntry, TwelveGermanDigitsOfTwoDocumentsAreRefusedNamingBoth) {
  const struct {
    const char* typed;
    const char* printed;
    const char* service;
  } refused[] = {
      {"DE202010031234", "DE 20 2010 031 234", "DE 10 2020 031 234"},
      {"de 202010031234", "DE 20 2010 031 234", "DE 10 2020 031 234"},
      {"DE202012031235", "DE 20 2012 031 235", "DE 12 2020 031 235"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.typed);
    const Outcome o = Add("11", "--app", c.typed);
    EXPECT_EQ(o.code, 2) << o.out;
    EXPECT_NE(o.err.find("'" + std::string(c.typed) + "' (--app) names two applications: " + c.printed +
                         " read as the office prints its numbers (the type, then the year), and " + c.service +
                         " read as the Open Patent Services write them (the year first)"),
              std::string::npos)
        << o.err;
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo"), "0");
  // The one meant, as printed, in either order beside the other.
  for (const bool modelFirst : {true, false}) {
    SCOPED_TRACE(modelFirst ? "utility model first" : "patent first");
    const char* model = modelFirst ? "DE 20 2010 031 234.5" : "DE202010031234.5";
    const char* patent = "DE 10 2020 031 234.5";
    const Outcome first = Add("11", "--app", modelFirst ? model : patent);
    ASSERT_EQ(first.code, 0) << first.err;
    const Outcome second = Add("11", "--app", modelFirst ? patent : model);
    ASSERT_EQ(second.code, 0) << second.err;
    const std::string modelId = IdOf(modelFirst ? first : second);
    // Stored with the printed groups that name it, apart from the patent's service form.
    EXPECT_EQ(Value("SELECT AppNO FROM CaseInfo WHERE ID = '" + modelId + "'"), "DE 20 2010 031 234");
    EXPECT_NE(Add("11", "--app", "DE 20 2010 031 234").err.find(": " + modelId), std::string::npos);
    hosttest::ExecInBase(base, "DELETE FROM CaseInfo");
  }
}

// The service's docdb form ("EP.1234567.A1") and its original form of an
// international publication ("WO 2010 123456") are the publications they
// name: stored as the site takes them, and one case with every other form.
TEST_F(NumberDocumentEntry, TheServicesDocdbAndOriginalFormsAreThePublications) {
  const struct {
    const char* typed;
    const char* stored;
    const char* other;  // another form of the document
  } taken[] = {
      {"EP.1234567.A1", "EP1234567A1", "EP 1234567 A1"},
      {"WO 2010 123456", "WO2010123456", "WO/2010/123456"},
      {"WO.2010123457.A1", "WO2010123457A1", "WO 2010/123457 A1"},
      {"US.7654321.B2", "US7654321B2", "US 7,654,321 B2"},
      {"CN.101234567.A", "CN101234567A", "CN 101 234 567 A"},
  };
  for (const auto& c : taken) {
    SCOPED_TRACE(c.typed);
    const Outcome added = Add("11", "--pub", c.typed);
    ASSERT_EQ(added.code, 0) << added.err;
    EXPECT_EQ(Value("SELECT PubNO FROM CaseInfo WHERE ID = '" + IdOf(added) + "'"), c.stored);
    const Outcome again = Add("11", "--pub", c.other);
    EXPECT_EQ(again.code, 1) << again.out;
    EXPECT_NE(again.err.find(": " + IdOf(added)), std::string::npos) << again.err;
  }
}

// A Japanese grant's number without its kind code names a patent and the
// utility model of its number alike, and the Japanese site's search needs
// the kind code: refused as typed, nothing stored.
TEST_F(NumberDocumentEntry, AJapaneseGrantWithoutItsKindCodeIsRefusedAsTyped) {
  for (const char* typed : {"JP3123456", "jp 3123456", "JP,3123456,"}) {
    SCOPED_TRACE(typed);
    const Outcome o = Add("60", "--ipno", typed);
    EXPECT_EQ(o.code, 2) << o.out;
    EXPECT_NE(o.err.find("'" + std::string(typed) + "' (--ipno) is not one number of the kind site 60 takes"),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("such as JP3123456 B2 or JP3123456 U"), std::string::npos) << o.err;
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo"), "0");
  for (const char* typed : {"JP3123456 B2", "JP3123456U"}) {
    const Outcome o = Add("60", "--ipno", typed);
    EXPECT_EQ(o.code, 0) << typed << ": " << o.err;
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo"), "2");
}

}  // namespace
