// case add takes the numbers as offices and registers print them and
// stores each in its site's one form: a Taiwanese application with two
// digits of year or three, every spelling of an international publication,
// a Korean year and serial, the abbreviated US series, a sentence's full
// stop; and site 1 fetches a Chinese application from the page of its type.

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

class PrintedNumberEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    brivo::host::InitBaseDirectory(base);
    // The sites that search for a case need their search address to take one.
    hosttest::ExecInBase(base, "UPDATE Site SET PageURL = 'http://127.0.0.1:9/search' WHERE ID IN (7, 60, 70)");
  }
  Outcome Brivo(std::vector<std::string> args) const {
    args.insert(args.end(), {"--base", base});
    return hosttest::RunInProcess(args);
  }
  std::string Value(const std::string& sql) const { return hosttest::ValueInBase(base, sql); }
  std::string Added(const std::string& site, const std::string& option, const std::string& number) const {
    const Outcome o = Brivo({"case", "add", "--site", site, option, number});
    EXPECT_EQ(o.code, 0) << o.err;
    return o.out.substr(0, o.out.find('\n'));
  }
  std::string Column(const std::string& column, const std::string& id) const {
    return Value("SELECT " + column + " FROM CaseInfo WHERE ID = '" + id + "'");
  }

  testsupport::TempDir work;
  std::string base = work / "base";
};

// "99123456" and "099123456" were two cases on site 200, "WO 98/12345" and
// "WO1998012345A1" two on site 11, "20100012345" and "10-2010-0012345" two
// on site 70: every spelling of one document is now one case, stored in
// the site's one form.
TEST_F(PrintedNumberEntry, EverySpellingOfOneDocumentIsOneStoredForm) {
  const struct {
    const char* site;
    const char* option;
    const char* column;
    std::vector<std::string> spellings;  // the first is stored, the others meet it
    const char* stored;
  } cases[] = {
      {"200", "--app", "AppNO", {"99123456", "099123456", "TW 99123456", "TW099123456"}, "099123456"},
      {"200", "--app", "AppNO", {"TW 92123456", "092123456", "92123456"}, "092123456"},
      {"201", "--app", "AppNO", {"092123457", "TW 92123457"}, "092123457"},
      {"11",
       "--pub",
       "PubNO",
       {"WO 98/12345", "WO1998012345A1", "WO 1998/12345", "WO9812345", "wo98/12345 A1"},
       "WO1998012345"},
      {"11", "--pub", "PubNO", {"WO/2010/123456", "WO2010123456", "WO 2010/123456 A1"}, "WO2010123456"},
      {"250", "--ipno", "IPNO", {"WO1998012346A1", "WO 98/12346", "WO 1998/12346"}, "WO1998012346A1"},
      {"250", "--ipno", "IPNO", {"WO/2010/123457", "WO2010123457"}, "WO2010123457"},
      {"70", "--app", "AppNO", {"20100012345", "10-2010-0012345", "KR 1020100012345"}, "1020100012345"},
      {"30", "--reg", "RegNO", {"Re. 38,123", "RE38123", "USRE38123E1", "RE 38,123 E."}, "RE38123"},
      {"30", "--reg", "RegNO", {"Des. 512,345", "D512,345", "USD512345S"}, "D512345"},
      {"30", "--reg", "RegNO", {"7,654,321.", "7654321", "US 7,654,321 B2."}, "7654321"},
      {"11", "--pub", "PubNO", {"EP1234567.", "EP1234567 B1"}, "EP1234567"},
      {"11", "--app", "AppNO", {"DE 10 2010 012 345.6", "DE102010012345"}, "DE102010012345"},
      {"11", "--app", "AppNO", {"PCT/US2010/012345", "PCT/US2010/12345"}, "WO2010US012345"},
  };
  int stored = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.site) + " " + c.spellings.front());
    const std::string id = Added(c.site, c.option, c.spellings.front());
    ++stored;
    EXPECT_EQ(Column(c.column, id), c.stored);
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

// Forms printed on the offices' own documents were refused; each is taken
// in the site's one form.
TEST_F(PrintedNumberEntry, TheOfficesPrintedFormsAreTaken) {
  const struct {
    const char* site;
    const char* option;
    const char* column;
    const char* typed;
    const char* stored;
  } cases[] = {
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
    const std::string id = Added(c.site, c.option, c.typed);
    EXPECT_EQ(Column(c.column, id), c.stored);
  }
}

// Rows an earlier base stored in the forms these numbers took before are
// met by the number typed now.
TEST_F(PrintedNumberEntry, RowsStoredInTheEarlierFormsAreMet) {
  const struct {
    const char* site;
    const char* column;
    const char* storedBefore;
    const char* option;
    const char* typed;
  } cases[] = {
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
    const std::string id = "{0D0D0D0D-0000-4000-8000-00000000020" + std::to_string(n++) + "}";
    hosttest::ExecInBase(base, std::string("INSERT INTO CaseInfo (ID, SiteID, ") + c.column +
                                   ", DownloadStatusID, IsDeleted, CreatedBy) VALUES ('" + id + "', '" + c.site +
                                   "', '" + c.storedBefore + "', '0', '0', 'brivo')");
    const Outcome again = Brivo({"case", "add", "--site", c.site, c.option, c.typed});
    EXPECT_EQ(again.code, 1) << again.out;
    EXPECT_NE(again.err.find(": " + id), std::string::npos) << again.err;
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo"), std::to_string(n));
}

// "98123456" (eight digits without the check digit) was fetched from the
// design page: the type digit is the number's third, not the text's fifth.
TEST_F(PrintedNumberEntry, SiteOneAsksThePageOfTheNumbersType) {
  testsupport::FixtureServer office;
  hosttest::ExecInBase(base,
                       "UPDATE SystemConfig SET Value = '" + office.Url("") + "' WHERE NameE = 'SIPOSearchServer'");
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
    const std::string id = Added("1", "--app", c.typed);
    office.ClearRequests();
    Brivo({"download", "--items", "basic", id});
    ASSERT_FALSE(office.Requests().empty());
    EXPECT_EQ(office.Requests().front().target, c.page);
  }
}

}  // namespace
