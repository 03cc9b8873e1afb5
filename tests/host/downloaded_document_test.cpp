// A case downloaded from the Open Patent Services keeps naming the document
// it was added for: two documents of one number stay two cases on both
// sides of a download, in either order; an answer about another document
// is refused; what was typed meets its case after the download.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "host/base_directory.h"
#include "tests/host/base_sql.h"
#include "tests/host/ops_loopback.h"
#include "tests/host/program_run.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/temp_dir.h"

namespace {

using hosttest::Outcome;

class DownloadedDocument : public ::testing::Test {
 protected:
  void SetUp() override { brivo::host::InitBaseDirectory(base); }
  Outcome Add(const std::vector<std::string>& numbers) const {
    std::vector<std::string> args = {"case", "add", "--site", "11", "--base", base};
    args.insert(args.end(), numbers.begin(), numbers.end());
    return hosttest::RunInProcess(args);
  }
  Outcome RunDownload(const std::string& id) const {
    return hosttest::RunInProcess({"download", "--base", base, "--items", "basic", id});
  }
  // Downloads the case's basic information; whether it finished.
  bool Download(const std::string& id) const {
    return RunDownload(id).out.find(id + "  site 11  Finished") != std::string::npos;
  }
  std::string Column(const std::string& id, const std::string& column) const {
    return hosttest::ValueInBase(base, "SELECT " + column + " FROM CaseInfo WHERE ID = '" + id + "'");
  }
  // The second add of numbers meets the case id.
  void ExpectMet(const std::vector<std::string>& numbers, const std::string& id) const {
    const Outcome again = Add(numbers);
    EXPECT_EQ(again.code, 1) << again.out;
    EXPECT_NE(again.err.find("already has a case with"), std::string::npos) << again.err;
    EXPECT_NE(again.err.find(": " + id), std::string::npos) << again.err;
  }
  static std::string IdOf(const Outcome& o) { return o.out.substr(0, o.out.find('\n')); }

  testsupport::TempDir work;
  std::string base = work / "base";
  testsupport::FastClock fast;
  testsupport::ScopedClock scoped{fast};
};

// Two documents of one number: each is its own case before and after
// either is downloaded, keeps its kind code, and is asked for by it.
TEST_F(DownloadedDocument, TwoDocumentsOfANumberStayTwoCasesInEitherOrder) {
  hosttest::OpsLoopback ops{base};
  const struct Document {
    const char* typed;
    const char* stored;   // and kept by the download
    const char* fixture;  // the service's record of it
    const char* appNO;    // which that record gives
  } pairs[][2] = {
      {{"JP3123456U", "JP3123456U", "full_cycle_jp_u.xml", "JP20060001234"},
       {"JP 3123456 B2", "JP3123456B2", "full_cycle_jp.xml", "JP19990012345"}},
      // The service writes the application without its right's type; the
      // case keeps the right of its publication.
      {{"KR20100012345U", "KR20100012345U", "full_cycle_kr_u.xml", "KR2020100012345"},
       {"KR20100012345A", "KR20100012345A", "full_cycle_kr.xml", "KR1020100012345"}},
      // An old Chinese examined application was published as a document of
      // its own.
      {{"CN1234567B", "CN1234567B", "full_cycle_cn_old_b.xml", "CN19971012345"},
       {"CN1234567A", "CN1234567A", "full_cycle_cn_old_a.xml", "CN19971012345"}},
  };
  for (const auto& pair : pairs) {
    for (const Document& d : pair) ops.Serve("publication", d.stored, d.fixture);
    for (const bool reversed : {false, true}) {
      const Document& first = pair[reversed ? 1 : 0];
      const Document& second = pair[reversed ? 0 : 1];
      SCOPED_TRACE(std::string(first.typed) + " then " + second.typed);
      hosttest::ExecInBase(base, "DELETE FROM CaseInfo");
      const Outcome a = Add({"--pub", first.typed});
      ASSERT_EQ(a.code, 0) << a.err;
      ASSERT_TRUE(Download(IdOf(a)));
      const Outcome b = Add({"--pub", second.typed});
      ASSERT_EQ(b.code, 0) << b.err;
      ASSERT_TRUE(Download(IdOf(b)));
      // Again: each asked for by its own number.
      ASSERT_TRUE(Download(IdOf(a)));
      for (const auto& [id, d] : {std::pair{IdOf(a), first}, std::pair{IdOf(b), second}}) {
        EXPECT_EQ(Column(id, "PubNO"), d.stored);
        EXPECT_EQ(Column(id, "AppNO"), d.appNO);
        ExpectMet({"--pub", d.typed}, id);
      }
    }
    const std::vector<std::string> asked = ops.NumbersAsked();
    // Each first twice and second once, in both orders.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), pair[0].stored), 3);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), pair[1].stored), 3);
  }
}

// The service answers a utility model's number with the patent's record:
// that answer is refused, and the case keeps its own numbers and nothing
// of the other document.
TEST_F(DownloadedDocument, AnAnswerAboutAnotherDocumentIsRefused) {
  hosttest::OpsLoopback ops{base};
  ops.Serve("publication", "JP3123456U", "full_cycle_jp.xml");
  const Outcome added = Add({"--pub", "JP3123456U"});
  ASSERT_EQ(added.code, 0) << added.err;
  const std::string id = IdOf(added);
  const Outcome run = RunDownload(id);
  // One line naming both documents, without the page's status.
  EXPECT_NE(run.out.find(id + "  site 11  Error\n    error: The site answered for JP3123456B2, another document "
                              "than the case's JP3123456U; nothing of the answer was stored.\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("Status:"), std::string::npos) << run.out;
  EXPECT_EQ(Column(id, "PubNO"), "JP3123456U");
  EXPECT_EQ(Column(id, "AppNO"), "");
  EXPECT_EQ(Column(id, "PubDate"), "");
  // The patent is still a case of its own.
  EXPECT_EQ(Add({"--pub", "JP3123456B2"}).code, 0);
}

// A case added by its application is answered with another application's
// record: refused as the publication's case is, before or after that
// publication's case was downloaded, and each keeps meeting its numbers.
TEST_F(DownloadedDocument, AnAnswerAboutAnotherApplicationIsRefusedInEitherOrder) {
  hosttest::OpsLoopback ops{base};
  ops.Serve("application", "JP2010123456", "full_cycle_jp.xml");
  ops.Serve("publication", "JP3123456B2", "full_cycle_jp.xml");
  for (const bool publicationFirst : {false, true}) {
    SCOPED_TRACE(publicationFirst ? "publication first" : "application first");
    hosttest::ExecInBase(base, "DELETE FROM CaseInfo");
    std::string pub;
    if (publicationFirst) {
      pub = IdOf(Add({"--pub", "JP3123456B2"}));
      ASSERT_TRUE(Download(pub));
    }
    const Outcome added = Add({"--app", "JP 2010-123456"});
    ASSERT_EQ(added.code, 0) << added.err;
    const std::string app = IdOf(added);
    const Outcome run = RunDownload(app);
    EXPECT_NE(run.out.find(app + "  site 11  Error\n    error: The site answered for JP19990012345, another "
                                 "document than the case's JP2010123456; nothing of the answer was stored.\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("Status:"), std::string::npos) << run.out;
    EXPECT_EQ(Column(app, "AppNO"), "JP2010123456");
    EXPECT_EQ(Column(app, "PubNO"), "");
    EXPECT_EQ(Column(app, "AppDate"), "");
    EXPECT_EQ(Column(app, "Name"), "");
    if (!publicationFirst) {
      const Outcome b = Add({"--pub", "JP3123456B2"});
      ASSERT_EQ(b.code, 0) << b.err;
      pub = IdOf(b);
      ASSERT_TRUE(Download(pub));
    }
    ExpectMet({"--app", "JP 2010-123456"}, app);
    ExpectMet({"--pub", "JP3123456B2"}, pub);
    ExpectMet({"--app", "JP 1999-012345"}, pub);
  }
}

// A Korean application keeps the right of the document the case was added
// for: the other right's application of the same year and serial is
// another case, added before or after the download.
TEST_F(DownloadedDocument, AKoreanApplicationKeepsItsRight) {
  hosttest::OpsLoopback ops{base};
  ops.Serve("publication", "KR20100012345A", "full_cycle_kr.xml");
  ops.Serve("publication", "KR20100012345U", "full_cycle_kr_u.xml");
  const struct {
    const char* pub;        // typed
    const char* appNO;      // kept by the download
    const char* sameRight;  // typed: the application of the case's right
    const char* otherRight;
  } rows[] = {
      {"KR 10-2010-0012345 A", "KR1020100012345", "KR 10-2010-0012345", "KR 20-2010-0012345"},
      {"KR 20-2010-0012345 U", "KR2020100012345", "KR 20-2010-0012345", "KR 10-2010-0012345"},
  };
  for (const auto& row : rows) {
    for (const bool otherFirst : {false, true}) {
      SCOPED_TRACE(std::string(row.pub) + (otherFirst ? ", the other right's application first" : ""));
      hosttest::ExecInBase(base, "DELETE FROM CaseInfo");
      std::string other;
      if (otherFirst) {
        const Outcome o = Add({"--app", row.otherRight});
        ASSERT_EQ(o.code, 0) << o.err;
        other = IdOf(o);
      }
      const Outcome p = Add({"--pub", row.pub});
      ASSERT_EQ(p.code, 0) << p.err;
      const std::string pub = IdOf(p);
      ASSERT_TRUE(Download(pub));
      EXPECT_EQ(Column(pub, "AppNO"), row.appNO);
      if (!otherFirst) {
        const Outcome o = Add({"--app", row.otherRight});
        ASSERT_EQ(o.code, 0) << o.err;
        other = IdOf(o);
      }
      ExpectMet({"--app", row.sameRight}, pub);
      ExpectMet({"--app", row.otherRight}, other);
      ExpectMet({"--pub", row.pub}, pub);
    }
  }
}

// What the user typed meets its case after the download, however the
// service writes the number; a number without the kind code that tells its
// documents apart takes the answer's and still meets its case.
TEST_F(DownloadedDocument, WhatWasTypedMeetsItsCaseAfterTheDownload) {
  hosttest::OpsLoopback ops{base};
  ops.Serve("application", "EP08012345", "full_cycle_ep.xml");
  ops.Serve("publication", "JP3123456B2", "full_cycle_jp.xml");
  ops.Serve("publication", "KR20100012345A", "full_cycle_kr.xml");
  ops.Serve("publication", "DE102007031234A1", "full_cycle_de.xml");
  ops.Serve("application", "US12345678", "full_cycle_us.xml");
  ops.Serve("publication", "JP3123456", "full_cycle_jp.xml");
  ops.Serve("publication", "DE102019031234A1", "full_cycle_de_2019.xml");
  ops.Serve("publication", "DE102020031234A1", "full_cycle_de_2020.xml");
  ops.Serve("application", "DE102020031234", "full_cycle_de_2020.xml");
  ops.Serve("publication", "US2009123456A1", "full_cycle_us.xml");
  const struct {
    std::vector<std::string> added;
    std::vector<std::vector<std::string>> met;  // after the download
    const char* appNO;                          // kept or written
    const char* pubNO;
  } cases[] = {
      // The European application's year in full, the publication without
      // its kind code, as the service writes them.
      {{"--app", "EP 08 012 345.6"}, {{"--app", "EP 08 012 345.6"}, {"--app", "EP20080012345"}}, "EP08012345",
       "EP1234567"},
      {{"--pub", "JP 3123456 B2"}, {{"--pub", "JP 3123456 B2"}, {"--pub", "JP3123456"}}, "JP19990012345",
       "JP3123456B2"},
      {{"--pub", "KR 10-2010-0012345 A"},
       {{"--pub", "KR 10-2010-0012345 A"}, {"--pub", "KR20100012345"}, {"--app", "KR 10-2010-0012345"}},
       "KR1020100012345",
       "KR20100012345A"},
      {{"--app", "DE 10 2007 031 234.5", "--pub", "DE 10 2007 031 234 A1"},
       {{"--app", "DE 10 2007 031 234.5"}, {"--pub", "DE 10 2007 031 234 A1"}, {"--app", "DE200710031234"}},
       "DE102007031234",
       "DE102007031234A1"},
      // The service writes a German application year first; it is stored
      // in the order the office prints it, which names one document.
      {{"--pub", "DE 10 2007 031 234 A1"},
       {{"--app", "DE 10 2007 031 234.5"}, {"--app", "DE102007031234"}, {"--app", "DE200710031234"}},
       "DE102007031234",
       "DE102007031234A1"},
      {{"--pub", "DE 10 2019 031 234 A1"},
       {{"--app", "DE 10 2019 031 234.5"}, {"--app", "DE201910031234"}, {"--app", "DE102019031234"}},
       "DE102019031234",
       "DE102019031234A1"},
      {{"--pub", "DE 10 2020 031 234 A1"},
       {{"--app", "DE 10 2020 031 234.5"}, {"--app", "DE102020031234"}, {"--pub", "DE102020031234"}},
       "DE102020031234",
       "DE102020031234A1"},
      {{"--app", "DE 10 2020 031 234.5"},
       {{"--app", "DE 10 2020 031 234.5"}, {"--pub", "DE 10 2020 031 234 A1"}},
       "DE102020031234",
       "DE102020031234"},
      // The series code does not follow from the service's year and serial.
      {{"--app", "US 12/345,678"}, {{"--app", "US 12/345,678"}, {"--pub", "US 2009/0123456 A1"}}, "US12345678",
       "US2009123456"},
      // The words court papers write before a US number.
      {{"--app", "U.S. Ser. No. 12/345,678"},
       {{"--app", "US 12/345,678"}, {"--app", "U.S. Ser. No. 12/345,678"}, {"--pub", "U.S. Pub. No. 2009/0123456"}},
       "US12345678",
       "US2009123456"},
      {{"--pub", "U.S. Pub. No. 2009/0123456 A1"},
       {{"--pub", "U.S. Patent Application Publication No. 2009/0123456"}, {"--pub", "US 2009/0123456 A1"}},
       "US20080345678",
       "US2009123456A1"},
      {{"--pub", "JP3123456"}, {{"--pub", "JP3123456"}, {"--pub", "JP3123456 B2"}}, "JP19990012345", "JP3123456B2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.added[1]);
    hosttest::ExecInBase(base, "DELETE FROM CaseInfo");
    const Outcome added = Add(c.added);
    ASSERT_EQ(added.code, 0) << added.err;
    const std::string id = IdOf(added);
    ASSERT_TRUE(Download(id));
    EXPECT_EQ(Column(id, "AppNO"), c.appNO);
    EXPECT_EQ(Column(id, "PubNO"), c.pubNO);
    for (const auto& numbers : c.met) {
      SCOPED_TRACE(numbers[1]);
      ExpectMet(numbers, id);
    }
  }
  // The utility model of the number the patent's case was narrowed to is
  // another case.
  EXPECT_EQ(Add({"--pub", "JP3123456U"}).code, 0);
}

// Each application the service writes back meets every form of it a user
// types, and no other document's: added by its publication and downloaded,
// then typed; or typed first, downloaded by it, then met by its
// publication and its other forms. The service writes an older PCT
// application with a five-digit serial, a Korean one without its right
// (taken from the publication's kind code, whatever its year and serial),
// an old Chinese one with the year in full.
TEST_F(DownloadedDocument, EveryFormOfAnApplicationMeetsItsCaseInEitherOrder) {
  hosttest::OpsLoopback ops{base};
  struct Form {
    const char* typed;
    const char* stored;
  };
  const struct Row {
    const char* fixture;
    const char* pub;        // typed, and stored as the service is asked for it
    const char* pubStored;  // after its download
    const char* pubOfApp;   // after the download of its application
    const char* appNO;      // the service's application, as stored from the answer
    std::vector<Form> forms;
    std::vector<const char*> others;  // other documents' applications
  } rows[] = {
      {"full_cycle_wo.xml",
       "WO 2009/085664",
       "WO2009085664",
       "WO2009085664",
       "WO2008US86599",
       {{"PCT/US2008/086599", "WO2008US086599"},
        {"WO2008US86599", "WO2008US86599"},
        {"WO2008US086599", "WO2008US086599"},
        {"PCT/US2008/86599", "WO2008US086599"}},
       {"PCT/US2008/086598", "PCT/EP2008/086599", "WO2008US86597"}},
      {"full_cycle_kr_u_2009.xml",
       "KR20100001234U",
       "KR20100001234U",
       "KR20100001234U",
       "KR2020090012345",
       {{"KR 20-2009-0012345", "KR2020090012345"}, {"KR2020090012345", "KR2020090012345"}},
       {"KR 10-2009-0012345", "KR 30-2009-0012345", "KR 20-2010-0001234"}},
      {"full_cycle_cn_old_b.xml",
       "CN1234567B",
       "CN1234567B",
       "CN1234567B",
       "CN19971012345",
       {{"CN 97 1 12345.4", "CN97112345"},
        {"CN19971012345", "CN19971012345"},
        {"ZL97112345.4", "CN97112345"},
        {"CN 97 1 12345", "CN97112345"}},
       {"CN 97 2 12345", "CN19971012346", "CN19981012345"}},
      {"full_cycle_jp.xml",
       "JP3123456B2",
       "JP3123456B2",
       "JP3123456B2",
       "JP19990012345",
       {{"JP 1999-012345", "JP1999012345"}, {"JP H11-012345", "JP1999012345"}, {"JP19990012345", "JP19990012345"}},
       {"JP 1999-012346", "JP20000012345"}},
      {"full_cycle_de_2019.xml",
       "DE 10 2019 031 234 A1",
       "DE102019031234A1",
       "DE102019031234",
       "DE102019031234",
       {{"DE 10 2019 031 234.5", "DE102019031234"}, {"DE201910031234", "DE102019031234"}},
       {"DE 20 2019 031 234", "DE 10 2019 031 235"}},
  };
  for (const Row& row : rows) {
    ops.Serve("publication", row.pubStored, row.fixture);
    for (const Form& f : row.forms) ops.Serve("application", f.stored, row.fixture);
  }
  const auto expectOthersNew = [&] (const Row& row) {
    for (const char* other : row.others) {
      SCOPED_TRACE(other);
      const Outcome o = Add({"--app", other});
      EXPECT_EQ(o.code, 0) << o.err;
    }
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pub);
    {
      SCOPED_TRACE("downloaded, then typed");
      hosttest::ExecInBase(base, "DELETE FROM CaseInfo");
      const Outcome p = Add({"--pub", row.pub});
      ASSERT_EQ(p.code, 0) << p.err;
      const std::string id = IdOf(p);
      ASSERT_TRUE(Download(id));
      EXPECT_EQ(Column(id, "AppNO"), row.appNO);
      EXPECT_EQ(Column(id, "PubNO"), row.pubStored);
      for (const Form& f : row.forms) {
        SCOPED_TRACE(f.typed);
        ExpectMet({"--app", f.typed}, id);
      }
      expectOthersNew(row);
    }
    for (const Form& f : row.forms) {
      SCOPED_TRACE(std::string("typed ") + f.typed + ", then downloaded");
      hosttest::ExecInBase(base, "DELETE FROM CaseInfo");
      const Outcome a = Add({"--app", f.typed});
      ASSERT_EQ(a.code, 0) << a.err;
      const std::string id = IdOf(a);
      EXPECT_EQ(Column(id, "AppNO"), f.stored);
      ASSERT_TRUE(Download(id)) << RunDownload(id).out;
      EXPECT_EQ(Column(id, "AppNO"), f.stored);
      EXPECT_EQ(Column(id, "PubNO"), row.pubOfApp);
      ExpectMet({"--pub", row.pub}, id);
      for (const Form& g : row.forms) {
        SCOPED_TRACE(g.typed);
        ExpectMet({"--app", g.typed}, id);
      }
      expectOthersNew(row);
    }
  }
}

// The service writes DE 10 2020 031 234 as "DE202010031234", which is how
// the office prints the utility model DE 20 2010 031 234: the application
// is stored as the office prints it, so the utility model stays a case of
// its own whether it is added before the download or after.
TEST_F(DownloadedDocument, AGermanApplicationTheServiceWritesYearFirstNamesOneDocument) {
  hosttest::OpsLoopback ops{base};
  ops.Serve("publication", "DE102020031234A1", "full_cycle_de_2020.xml");
  for (const bool modelFirst : {false, true}) {
    SCOPED_TRACE(modelFirst ? "utility model first" : "utility model after the download");
    hosttest::ExecInBase(base, "DELETE FROM CaseInfo");
    std::string model;
    if (modelFirst) {
      const Outcome m = Add({"--app", "DE 20 2010 031 234.5"});
      ASSERT_EQ(m.code, 0) << m.err;
      model = IdOf(m);
    }
    const Outcome p = Add({"--pub", "DE 10 2020 031 234 A1"});
    ASSERT_EQ(p.code, 0) << p.err;
    const std::string patent = IdOf(p);
    ASSERT_TRUE(Download(patent));
    EXPECT_EQ(Column(patent, "AppNO"), "DE102020031234");
    if (!modelFirst) {
      const Outcome m = Add({"--app", "DE 20 2010 031 234.5"});
      ASSERT_EQ(m.code, 0) << m.err;
      model = IdOf(m);
    }
    ExpectMet({"--app", "DE 10 2020 031 234.5"}, patent);
    ExpectMet({"--app", "DE 20 2010 031 234"}, model);
    EXPECT_EQ(Column(model, "AppNO"), "DE 20 2010 031 234");
    // The twelve digits alone name both and are refused.
    const Outcome both = Add({"--app", "DE202010031234"});
    EXPECT_EQ(both.code, 2) << both.out;
    EXPECT_NE(both.err.find("names two applications: DE 20 2010 031 234"), std::string::npos) << both.err;
  }
}

}  // namespace
