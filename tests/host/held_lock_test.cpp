// What another database session may hold besides a row: the case table
// (LOCK TABLES ... READ, as mysqldump takes it, or WRITE), the global read
// lock a backup takes (FLUSH TABLES WITH READ LOCK), or the table's
// definition an ALTER TABLE waits for. Each holds back the reads and
// writes it meets as a held row does: the statement waits a moment, its
// case is left as it was and named in words, never failed, never taken for
// a lost server or an engine that did not start. The suite runs its own server: the global
// read lock would hold back every other test's writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <signal.h>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/controller/work_bookkeeping.h"
#include "engine/runtime/case_write_gate.h"
#include "platform/com/error.h"
#include "platform/http/transfer_control.h"
#include "tests/host/hooked_site.h"
#include "tests/host/program_run.h"
#include "tests/host/own_server_suite.h"
#include "tests/host/server_database.h"
#include "tests/host/tool_lock.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace {

constexpr int32_t kSite = 20;
constexpr int kCases = 3;

std::string CaseId(int n) { return hosttest::NumberedCaseId("4E1D0C0D", n); }

using Kind = hosttest::LockKind;
using hosttest::ToolLock;

const char* KindName(Kind kind) { return hosttest::LockKindName(kind); }

// A row lock holds case n's row only; the others the whole table.
std::string CaseRow(int n) { return "ID = '" + CaseId(n) + "'"; }

class HeldLock : public hosttest::OwnServerHost<HeldLock, kSite> {
 protected:
  void TearDown() override { brivo::SetCaseWriteGate(nullptr); }

  // The USPTO site (30) walks server's result list of two cases, one at a
  // time, and fetches each case's page from it.
  void ServeResultList(testsupport::FixtureServer& server) const {
    database->Exec("UPDATE SystemConfig SET Value = '" + server.Url("") + "' WHERE NameE = 'USPatFTServer'");
    database->Exec("UPDATE Site SET MaxThreads = '1', ItemInterval = '0' WHERE ID = 30");
    server.On({.path = "/results.html"},
              testsupport::Reply::Ok(
                  testsupport::ReadFileBytes(testsupport::FixturePath("sites/us_patft/results_2.html"))));
    server.On({.path = "/netacgi/nph-Parser"},
              testsupport::Reply::Ok(
                  testsupport::ReadFileBytes(testsupport::FixturePath("sites/us_patft/case.html"))));
  }

  void AddCases() const {
    for (int n = 1; n <= kCases; ++n) {
      database->Exec("INSERT INTO CaseInfo (ID, SiteID, PubNO, CaseTypeID, DownloadStatusID, IsDeleted, CreatedBy) "
                     "VALUES ('" + CaseId(n) + "', '20', 'WO" + std::to_string(n) + "', '99', '0', '0', 'alice')");
    }
  }
  std::string State(int n) const {
    return database->Query("SELECT DownloadStatusID FROM CaseInfo WHERE ID = '" + CaseId(n) + "'");
  }
  // How many lines name case n as held by another session.
  static int HeldLines(const std::string& text, int n) {
    int lines = 0;
    std::size_t from = 0;
    while (from < text.size()) {
      const std::size_t end = std::min(text.find('\n', from), text.size());
      const std::string line = text.substr(from, end - from);
      if (line.find(CaseId(n)) != std::string::npos &&
          line.find("another database session holds its row") != std::string::npos)
        ++lines;
      from = end + 1;
    }
    return lines;
  }
  // The refusal of a command whose own lock the global read lock holds back.
  static void ExpectOwnLockHeld(const std::string& err, const std::string& command) {
    const std::string held = ": another database session holds its tables (a global read lock or a table lock; a "
                             "lock wait, not a lost server); run this again once that session ends\n";
    EXPECT_EQ(err.rfind("brivo " + command + ": cannot hold the database ", 0), 0u) << err;
    EXPECT_TRUE(err.ends_with(" for this run" + held)) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
  // The run's last line counts each case as the summary shows it: a case
  // whose row could not be read is counted "Not read", not "Not started".
  static void ExpectCountedAsShown(const hosttest::Outcome& o) {
    const std::size_t summary = o.out.find("Summary:\n");
    ASSERT_NE(summary, std::string::npos) << o.out;
    std::map<std::string, int> shown;
    std::size_t from = summary;
    while ((from = o.out.find("\n  {", from)) != std::string::npos) {
      const std::size_t end = std::min(o.out.find('\n', from + 1), o.out.size());
      const std::string line = o.out.substr(from + 1, end - from - 1);
      const std::size_t site = line.find("  site ");
      const std::size_t state = line.find("  ", site + 2);
      ASSERT_NE(state, std::string::npos) << line;
      ++shown[line.substr(state + 2, line.find(':', state) - state - 2)];
      from = end;
    }
    const std::size_t counts = o.err.find("not every case was finished (");
    ASSERT_NE(counts, std::string::npos) << o.err;
    const std::string said = o.err.substr(counts, o.err.find('\n', counts) - counts);
    int all = 0;
    for (const auto& [state, n] : shown) {
      all += n;
      EXPECT_NE(said.find(std::to_string(n) + " " + state), std::string::npos) << state << "\n" << o.out << said;
    }
    if (shown.count("Not started") == 0) {
      EXPECT_EQ(said.find("Not started"), std::string::npos) << said;
    }
    EXPECT_EQ(all, kCases) << o.out;
  }
  static void ExpectNoWordOfAFailure(const hosttest::Outcome& o) {
    for (const char* word : {"IS_USED_LOCK", "UPDATE ", "Sql:", "max_statement_time", "interrupted",
                             "lost the server", "did not start", "did not answer"}) {
      EXPECT_EQ(o.out.find(word), std::string::npos) << word << "\n" << o.out;
      EXPECT_EQ(o.err.find(word), std::string::npos) << word << "\n" << o.err;
    }
  }

};

constexpr Kind kKinds[] = {Kind::kRow, Kind::kTableRead, Kind::kTableWrite, Kind::kGlobalRead,
                           Kind::kAlterWaiting};

// A lock taken while the run goes on: at the hand-out of the next case
// (taken while the first is under way) or at the first case's save (taken
// once its page is read). A row holds back its own case; a table or the
// global read lock every write from then on, the first case's save too. Each write that meets it
// waits a moment and leaves its case as it was, named once; the others
// finish; the run ends with its summary, within the bounds a held row has.
TEST_F(HeldLock, ALockTakenDuringARunHoldsBackTheWritesItMeets) {
  enum class When { kHandOut, kSave };
  for (const When when : {When::kHandOut, When::kSave}) {
    for (const Kind kind : kKinds) {
      SCOPED_TRACE(std::string(KindName(kind)) + (when == When::kHandOut ? " at the hand-out" : " at a save"));
      AddCases();
      // The row of the case the moment meets.
      const int rowHeld = when == When::kHandOut ? 2 : 1;
      ToolLock lock(*database, server_);
      hosttest::HookedSite site(kSite);
      hosttest::SiteMoments moments;
      if (when == When::kHandOut) {
        moments.during = [&](int n) {
          if (n == 1) lock.Take(kind, "CaseInfo", CaseRow(rowHeld));
        };
      } else {
        moments.loaded = [&](int n) {
          if (n == 1) lock.Take(kind, "CaseInfo", CaseRow(rowHeld));
        };
      }
      site.At(moments);
      const auto began = std::chrono::steady_clock::now();
      const hosttest::Outcome o = hosttest::RunInProcess({"download", "--base", base, "--user", "alice", "--all"});
      const auto took = std::chrono::steady_clock::now() - began;
      site.At({});
      lock.LetGo();
      EXPECT_EQ(o.code, 1) << o.out << o.err;
      ExpectNoWordOfAFailure(o);
      EXPECT_NE(o.out.find("Summary:"), std::string::npos) << o.out;
      EXPECT_NE(o.err.find("not every case was finished"), std::string::npos) << o.err;
      ExpectCountedAsShown(o);
      EXPECT_LT(took, std::chrono::seconds(20));
      for (int n = 1; n <= kCases; ++n) {
        // A lock on the table is taken before the first case's save too.
        const bool held = kind == Kind::kRow ? n == rowHeld : true;
        if (!held) {
          EXPECT_EQ(State(n), "8") << n;
          continue;
        }
        EXPECT_EQ(HeldLines(o.out, n), 1) << n << "\n" << o.out;
        // The case under way stays handed out; one never fetched as it was.
        const bool fetched = n == 1;
        EXPECT_EQ(State(n), fetched ? "2" : "0") << n;
        EXPECT_NE(o.out.find("Case " + CaseId(n) + (fetched ? " stays as it was, its download not saved"
                                                             : " was not started")),
                  std::string::npos)
            << n << "\n" << o.out;
      }
      database->Exec("DELETE FROM CaseInfo");
    }
  }
}

// SIGTERM while a lock is held: every case whose row can be written is
// paused, the others are named as held, and nothing says the server was
// lost; the stop ends within the one wait held rows share.
TEST_F(HeldLock, AStopDuringALockPausesWhatItCanAndNamesTheRest) {
  for (const Kind kind : kKinds) {
    SCOPED_TRACE(KindName(kind));
    AddCases();
    ToolLock lock(*database, server_);
    hosttest::HookedSite site(kSite);
    hosttest::SiteMoments moments;
    std::chrono::steady_clock::time_point signalled;
    moments.during = [&](int n) {
      if (n != 1) return;
      lock.Take(kind, "CaseInfo", CaseRow(2));
      signalled = std::chrono::steady_clock::now();
      std::raise(SIGTERM);
    };
    site.At(moments);
    const hosttest::Outcome o = hosttest::RunInProcess({"download", "--base", base, "--user", "alice", "--all"});
    const auto stopped = std::chrono::steady_clock::now() - signalled;
    site.At({});
    lock.LetGo();
    EXPECT_EQ(o.code, 143) << o.out << o.err;
    ExpectNoWordOfAFailure(o);
    EXPECT_LT(stopped, std::chrono::milliseconds(2500)) << o.out;
    for (int n = 1; n <= kCases; ++n) {
      const bool held = kind == Kind::kRow ? n == 2 : true;
      if (held) {
        EXPECT_EQ(HeldLines(o.out, n), 1) << n << "\n" << o.out;
        EXPECT_EQ(State(n), n == 1 ? "2" : "0") << n;
      } else if (n == 1) {
        EXPECT_TRUE(State(1) == "1" || State(1) == "8") << State(1);
      } else {
        EXPECT_EQ(State(n), "1") << n;
      }
    }
    database->Exec("DELETE FROM CaseInfo");
  }
}

// A lock taken before the run. A row, or the table held for reading: the
// start writes every case it can and names the others, which stay as they
// were. A table held so that the cases cannot be read (for writing, an
// ALTER TABLE waiting for it): the run reads a moment, says in words that
// another session holds the case table and starts none. The global read
// lock holds back the run's own lock before any case, which is refused as
// such. Every case not started stays as it was.
TEST_F(HeldLock, ALockTakenBeforeTheStartLeavesTheCasesItHoldsAsTheyWere) {
  enum class Meets { kRows, kUnreadTable, kOwnLock };
  const struct {
    Kind kind;
    Meets meets;
  } kinds[] = {
      {Kind::kRow, Meets::kRows},
      {Kind::kTableRead, Meets::kRows},
      {Kind::kTableWrite, Meets::kUnreadTable},
      {Kind::kGlobalRead, Meets::kOwnLock},
      {Kind::kAlterWaiting, Meets::kUnreadTable},
  };
  for (const auto& [kind, meets] : kinds) {
    SCOPED_TRACE(KindName(kind));
    AddCases();
    ToolLock lock(*database, server_);
    lock.Take(kind, "CaseInfo", CaseRow(2));
    hosttest::HookedSite site(kSite);
    const auto began = std::chrono::steady_clock::now();
    const hosttest::Outcome o = hosttest::RunInProcess({"download", "--base", base, "--user", "alice", "--all"});
    const auto took = std::chrono::steady_clock::now() - began;
    lock.LetGo();
    EXPECT_EQ(o.code, 1) << o.out << o.err;
    ExpectNoWordOfAFailure(o);
    EXPECT_LT(took, std::chrono::seconds(meets == Meets::kRows ? 20 : 8)) << o.out << o.err;
    if (meets == Meets::kUnreadTable) {
      EXPECT_EQ(o.err, "brivo download: the cases were not read: another database session holds the case table (a "
                       "lock wait, not a lost server); every case stays as it was, download them again once that "
                       "session ends\n");
      EXPECT_EQ(o.out, "");
    }
    if (meets == Meets::kOwnLock) {
      ExpectOwnLockHeld(o.err, "download");
      EXPECT_EQ(o.out, "");
    }
    for (int n = 1; n <= kCases; ++n) {
      const bool held = kind == Kind::kRow ? n == 2 : true;
      if (meets == Meets::kRows && held) {
        EXPECT_EQ(HeldLines(o.out, n), 1) << n << "\n" << o.out;
      }
      EXPECT_EQ(State(n), held ? "0" : "8") << n;
    }
    database->Exec("DELETE FROM CaseInfo");
  }
}

// case add and case delete beside a lock: the read or write that meets it
// (a table held for writing, or an ALTER TABLE waiting, holds back the
// reads before the writes) waits a moment and is refused in words naming
// the case's row or the case table, whichever is held, and nothing is
// written. (The global read lock holds back the command's own
// lock first, which is refused as such.)
TEST_F(HeldLock, CaseAddAndDeleteMeetingALockAreRefusedInWords) {
  for (const Kind kind : kKinds) {
    SCOPED_TRACE(KindName(kind));
    AddCases();
    ToolLock lock(*database, server_);
    lock.Take(kind, "CaseInfo", CaseRow(2));
    const auto began = std::chrono::steady_clock::now();
    const hosttest::Outcome deleted =
        hosttest::RunInProcess({"case", "delete", "--base", base, "--user", "alice", CaseId(2)});
    const hosttest::Outcome added = hosttest::RunInProcess(
        {"case", "add", "--base", base, "--user", "alice", "--site", "1", "--app", "CN201010123456.7"});
    const auto took = std::chrono::steady_clock::now() - began;
    lock.LetGo();
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_EQ(deleted.code, 1) << deleted.out << deleted.err;
    if (kind == Kind::kGlobalRead) {
      ExpectOwnLockHeld(deleted.err, "case delete");
    } else {
      // A row lock holds the case's row; the others its table.
      EXPECT_EQ(deleted.err, "brivo case delete: case " + CaseId(2) + " was not deleted: another database session holds " +
                                 (kind == Kind::kRow ? "its row" : "the case table") +
                                 " (a lock wait, not a lost server); delete it again once that session ends\n");
    }
    EXPECT_EQ(State(2), "0");
    if (kind == Kind::kRow) {
      // A new row meets no lock on another.
      EXPECT_EQ(added.code, 0) << added.err;
    } else {
      EXPECT_EQ(added.code, 1) << added.out << added.err;
      EXPECT_EQ(added.err,
                "brivo case add: the case was not added: another database session holds the case table (a lock "
                "wait, not a lost server); add it again once that session ends\n");
      EXPECT_EQ(added.out, "");
      EXPECT_EQ(database->Query("SELECT COUNT(*) FROM CaseInfo"), std::to_string(kCases));
    }
    database->Exec("DELETE FROM CaseInfo");
  }
}

// A table held so that it cannot be read (for writing, an ALTER TABLE
// waiting for it) met by list's walk, whose duplicate check reads each
// listed case before its first write, and by cases, which only reads:
// each waits a moment and is refused in words, and nothing is stored.
TEST_F(HeldLock, ListAndCasesMeetingAnUnreadableTableAreRefusedInWords) {
  testsupport::FixtureServer server;
  ServeResultList(server);
  const struct {
    std::vector<std::string> args;
    std::string refusal;
  } commands[] = {
      {{"list", "--base", base, "--user", "alice", "--site", "30", "--query", "Widgets", "--items", "basic", "--url",
        server.Url("/results.html")},
       "brivo list: the walk stopped at page 1: another database session holds the case table (a lock wait, not a "
       "lost server); walk the page again once that session ends\n"},
      {{"cases", "--base", base, "--user", "alice"},
       "brivo cases: the cases were not shown: another database session holds the case table (a lock wait, not a "
       "lost server); show them again once that session ends\n"},
  };
  for (const Kind kind : {Kind::kTableWrite, Kind::kAlterWaiting}) {
    for (const auto& [args, refusal] : commands) {
      SCOPED_TRACE(std::string(KindName(kind)) + ", " + args[0]);
      AddCases();
      ToolLock lock(*database, server_);
      lock.Take(kind, "CaseInfo", CaseRow(1));
      const auto began = std::chrono::steady_clock::now();
      const hosttest::Outcome o = hosttest::RunInProcess(args);
      const auto took = std::chrono::steady_clock::now() - began;
      lock.LetGo();
      EXPECT_EQ(o.code, 1) << o.out << o.err;
      ExpectNoWordOfAFailure(o);
      EXPECT_LT(took, std::chrono::seconds(8)) << o.out << o.err;
      EXPECT_TRUE(o.err.ends_with(refusal)) << o.err;
      EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
      if (args[0] == "cases") {
        EXPECT_EQ(o.out, "");
      }
      EXPECT_EQ(database->Query("SELECT COUNT(*) FROM CaseInfo"), std::to_string(kCases));
      for (int n = 1; n <= kCases; ++n) EXPECT_EQ(State(n), "0") << n;
      database->Exec("DELETE FROM CaseInfo");
    }
  }
}

// A listed case is stored with its link to the query in one step: another
// session's lock on either table, of each kind, leaves no case of the walk
// without its link and no link without its case. A held link table stops
// the walk at its first case, naming the table, with nothing of that case
// stored; with nothing held every listed case is stored and linked.
TEST_F(HeldLock, AListedCaseIsStoredWithItsLinkOrNotAtAll) {
  testsupport::FixtureServer server;
  ServeResultList(server);
  const std::vector<std::string> args = {"list", "--base", base, "--user", "alice", "--site", "30", "--query",
                                         "Widgets", "--items", "basic", "--url", server.Url("/results.html")};
  const struct {
    const char* table;  // nullptr: nothing held
    Kind kind;
  } rows[] = {
      {nullptr, Kind::kRow},
      {"Query_CaseInfo", Kind::kRow},
      {"Query_CaseInfo", Kind::kTableRead},
      {"Query_CaseInfo", Kind::kTableWrite},
      {"Query_CaseInfo", Kind::kAlterWaiting},
      {"CaseInfo", Kind::kRow},
      {"CaseInfo", Kind::kTableRead},
      {"CaseInfo", Kind::kTableWrite},
      {"CaseInfo", Kind::kAlterWaiting},
  };
  for (const auto& [table, kind] : rows) {
    SCOPED_TRACE(table ? std::string(table) + ", " + KindName(kind) : std::string("nothing held"));
    ToolLock lock(*database, server_);
    if (table) lock.Take(kind, table);
    const hosttest::Outcome o = hosttest::RunInProcess(args);
    lock.LetGo();
    ExpectNoWordOfAFailure(o);
    const std::string cases = database->Query("SELECT COUNT(*) FROM CaseInfo");
    EXPECT_EQ(database->Query("SELECT COUNT(*) FROM CaseInfo c WHERE NOT EXISTS "
                              "(SELECT 1 FROM Query_CaseInfo q WHERE q.CaseInfoID = c.ID)"),
              "0")
        << cases << " cases\n" << o.out << o.err;
    EXPECT_EQ(database->Query("SELECT COUNT(*) FROM Query_CaseInfo q WHERE NOT EXISTS "
                              "(SELECT 1 FROM CaseInfo c WHERE c.ID = q.CaseInfoID)"),
              "0")
        << o.out << o.err;
    if (!table) {
      EXPECT_NE(cases, "0") << o.out << o.err;
    } else if (std::string(table) == "Query_CaseInfo") {
      EXPECT_EQ(o.code, 1) << o.out << o.err;
      EXPECT_EQ(o.err, "brivo list: the walk stopped at page 1: another database session holds the table "
                       "Query_CaseInfo (a lock wait, not a lost server); walk the page again once that session "
                       "ends\n")
          << o.out;
      EXPECT_EQ(cases, "0") << o.out;
    }
    database->Exec("DELETE FROM Query_CaseInfo");
    database->Exec("DELETE FROM CaseInfo");
    database->Exec("DELETE FROM Query WHERE Name = 'Widgets'");
  }
}

// The engine that stands still while another session holds the case table
// so that no state can be read (a case under way at a site that does not
// answer): the stall says what holds it, neither an engine that did not
// start nor a lost server; the run ends with its summary, each case "Not
// read", within the bounds a held row has; the cases never fetched stay
// as they were, none left Downloading.
TEST_F(HeldLock, AStallDuringATableLockSaysWhatHoldsIt) {
  for (const Kind kind : {Kind::kTableWrite, Kind::kAlterWaiting}) {
    SCOPED_TRACE(KindName(kind));
    AddCases();
    ToolLock lock(*database, server_);
    hosttest::HookedSite site(kSite);
    hosttest::SiteMoments moments;
    moments.during = [&](int n) {
      if (n != 1) return;
      lock.Take(kind, "CaseInfo", CaseRow(1));
      // The site answers only once the run ends its work.
      testsupport::WaitUntil([] { return brivo::modCommon::IsWorkStopped() || http::TransfersCancelled(); });
    };
    site.At(moments);
    // The stall checks pass in a fraction of their time.
    testsupport::FastClock clock(10);
    std::optional<hosttest::Outcome> o;
    const auto began = std::chrono::steady_clock::now();
    {
      const testsupport::ScopedClock scoped(clock);
      o = hosttest::RunInProcess({"download", "--base", base, "--user", "alice", "--all"});
    }
    const auto took = std::chrono::steady_clock::now() - began;
    site.At({});
    lock.LetGo();
    EXPECT_EQ(o->code, 1) << o->out << o->err;
    ExpectNoWordOfAFailure(*o);
    EXPECT_LT(took, std::chrono::seconds(20));
    EXPECT_NE(o->out.find("The engine stands still: another database session holds the case table (a lock wait, not "
                          "a lost server); these cases stay as they were: " +
                          CaseId(1) + " " + CaseId(2) + " " + CaseId(3) + "\n"),
              std::string::npos)
        << o->out;
    const std::size_t summary = o->out.find("Summary:\n");
    ASSERT_NE(summary, std::string::npos) << o->out;
    // Counted as shown, though the first was started: the run did not read its state.
    EXPECT_NE(o->err.find("not every case was finished (3 Not read)\n"), std::string::npos) << o->err;
    ExpectCountedAsShown(*o);
    for (int n = 1; n <= kCases; ++n) {
      EXPECT_NE(o->out.find("  " + CaseId(n) + "  site 20  Not read: another database session holds the case table\n",
                            summary),
                std::string::npos)
          << n << "\n" << o->out;
      // Handed out and under way, or never fetched: as it was.
      EXPECT_EQ(State(n), n == 1 ? "2" : "0") << n;
    }
    database->Exec("DELETE FROM CaseInfo");
  }
}

// Two signals while another session holds the case table (for reading,
// for writing, an ALTER TABLE waiting for it) or the global read lock (a
// case under way at a site that has not answered yet): the program ends promptly with the first signal's code,
// every case is paused or named held and left as it was, none is left
// Downloading unnamed, and no line takes the lock for a lost server.
TEST_F(HeldLock, TwoSignalsDuringALockEndPromptlyNamingWhatIsHeld) {
  testsupport::FixtureServer server;
  const std::string page = testsupport::ReadFileBytes(testsupport::FixturePath("sites/google/case_intl.html"));
  auto held = std::make_shared<testsupport::Gate>();
  server.On({.path = "/patents/US7654321", .query = "cl=en&hl=en"}, testsupport::Reply::Ok(page).WaitFor(held));
  database->Exec("UPDATE Site SET URL = '" + server.Url("/") + "', MaxThreads = '1', ItemInterval = '0' WHERE ID = 250");
  const struct {
    Kind kind;
    int second;
  } runs[] = {
      {Kind::kTableRead, SIGTERM},
      {Kind::kTableRead, SIGINT},
      {Kind::kGlobalRead, SIGTERM},
      {Kind::kGlobalRead, SIGINT},
      {Kind::kTableWrite, SIGTERM},
      {Kind::kAlterWaiting, SIGINT},
  };
  for (const auto& [kind, second] : runs) {
    SCOPED_TRACE(std::string(KindName(kind)) + (second == SIGINT ? ", SIGINT twice" : ", SIGINT then SIGTERM"));
    for (int n = 1; n <= kCases; ++n) {
      database->Exec("INSERT INTO CaseInfo (ID, SiteID, IPNO, CaseTypeID, DownloadStatusID, IsDeleted, CreatedBy) "
                     "VALUES ('" + CaseId(n) + "', '250', 'US765432" + std::to_string(n) + "', '99', '0', '0', "
                     "'alice')");
    }
    server.ClearRequests();
    ToolLock lock(*database, server_);
    testsupport::TempDir scratch;
    hosttest::StartedProgram run(scratch.path(),
                                 {"download", "--base", base, "--user", "alice", "--items", "basic", "--all"});
    ASSERT_TRUE(testsupport::WaitUntil([&] {
      for (const auto& r : server.Requests())
        if (r.path == "/patents/US7654321") return true;
      return false;
    }));
    lock.Take(kind, "CaseInfo", CaseRow(1));
    const auto signalled = std::chrono::steady_clock::now();
    ::kill(run.pid(), SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(run.pid(), second);
    const hosttest::ProgramResult result = run.Wait();
    const auto took = std::chrono::steady_clock::now() - signalled;
    lock.LetGo();
    EXPECT_EQ(result.exitCode, 130) << result.out << result.err;
    ExpectNoWordOfAFailure({.code = result.exitCode, .out = result.out, .err = result.err});
    EXPECT_LT(took, std::chrono::seconds(8)) << result.out;
    for (int n = 1; n <= kCases; ++n) {
      const std::string state = State(n);
      if (HeldLines(result.out, n) == 1) {
        // Named held: as it was, the case under way handed out, the others never fetched.
        EXPECT_EQ(state, n == 1 ? "2" : "0") << n;
      } else {
        EXPECT_EQ(state, "1") << n << "\n" << result.out;
      }
    }
    database->Exec("DELETE FROM CaseInfo");
  }
  held->Open();
}

// Another session's lock on any table a command reads or writes besides
// the case table (the case's links, the settings, the sites, the locks'
// own table, the change log), of each kind, met by each command at its
// start: the statement that meets it waits the one short wait, and the
// command either goes on (the lock does not hold back what it does) or
// ends in words naming that table, with nothing written; never the
// server's time-out or its text. (download and list going on are whole
// runs that meet no lock: their rows are left out.)
TEST_F(HeldLock, ALockOnAnyTableIsWaitedForAMomentAndNamed) {
  testsupport::FixtureServer server;
  ServeResultList(server);
  // The locks' table, made by a first run (of a user without cases).
  ASSERT_EQ(hosttest::RunInProcess({"download", "--base", base, "--user", "nobody", "--all"}).code, 0);
  enum Command { kDownload, kCaseAdd, kCaseDelete, kCases, kList };
  const char* const commandNames[] = {"download", "case add", "case delete", "cases", "list"};
  const auto argsOf = [&](Command command) -> std::vector<std::string> {
    switch (command) {
      case kDownload: return {"download", "--base", base, "--user", "alice", "--all"};
      case kCaseAdd:
        return {"case", "add", "--base", base, "--user", "alice", "--site", "1", "--app", "CN201010123456.7"};
      case kCaseDelete: return {"case", "delete", "--base", base, "--user", "alice", CaseId(2)};
      case kCases: return {"cases", "--base", base, "--user", "alice"};
      case kList:
        return {"list", "--base", base, "--user", "alice", "--site", "30", "--query", "Widgets", "--items", "basic",
                "--url", server.Url("/results.html")};
    }
    return {};
  };
  // What the command says: nothing (it goes on), its own lock refused, or
  // the table named in the words of the step that met it.
  enum Says { kGoesOn, kOwnLockHeld, kNotRead, kNotAdded, kNotDeleted, kWalkStopped, kRunAgain };
  const auto words = [](Says says, const std::string& table) {
    const std::string held = "another database session holds the table " + table + " (a lock wait, not a lost server); ";
    switch (says) {
      case kNotRead:
        return "the cases were not read: " + held +
               "every case stays as it was, download them again once that session ends";
      case kNotAdded: return "the case was not added: " + held + "add it again once that session ends";
      case kNotDeleted: return "case " + CaseId(2) + " was not deleted: " + held + "delete it again once that session ends";
      case kWalkStopped: return "the walk stopped at page 1: " + held + "walk the page again once that session ends";
      case kRunAgain: return held + "run this again once that session ends";
      case kGoesOn:
      case kOwnLockHeld: break;
    }
    return std::string();
  };
  const struct {
    const char* table;
    Kind kind;
    Command command;
    Says says;
  } rows[] = {
      {"Query_CaseInfo", Kind::kRow, kCaseAdd, kGoesOn},
      {"Query_CaseInfo", Kind::kRow, kCaseDelete, kNotDeleted},
      {"Query_CaseInfo", Kind::kRow, kCases, kGoesOn},
      {"Query_CaseInfo", Kind::kRow, kList, kWalkStopped},
      {"Query_CaseInfo", Kind::kTableRead, kCaseAdd, kGoesOn},
      {"Query_CaseInfo", Kind::kTableRead, kCaseDelete, kNotDeleted},
      {"Query_CaseInfo", Kind::kTableRead, kCases, kGoesOn},
      {"Query_CaseInfo", Kind::kTableRead, kList, kWalkStopped},
      {"Query_CaseInfo", Kind::kTableWrite, kCaseAdd, kGoesOn},
      {"Query_CaseInfo", Kind::kTableWrite, kCaseDelete, kNotDeleted},
      {"Query_CaseInfo", Kind::kTableWrite, kCases, kGoesOn},
      {"Query_CaseInfo", Kind::kTableWrite, kList, kWalkStopped},
      {"Query_CaseInfo", Kind::kAlterWaiting, kCaseAdd, kGoesOn},
      {"Query_CaseInfo", Kind::kAlterWaiting, kCaseDelete, kNotDeleted},
      {"Query_CaseInfo", Kind::kAlterWaiting, kCases, kGoesOn},
      {"Query_CaseInfo", Kind::kAlterWaiting, kList, kWalkStopped},
      {"SystemConfig", Kind::kRow, kCaseAdd, kGoesOn},
      {"SystemConfig", Kind::kRow, kCaseDelete, kGoesOn},
      {"SystemConfig", Kind::kRow, kCases, kGoesOn},
      {"SystemConfig", Kind::kTableRead, kCaseAdd, kGoesOn},
      {"SystemConfig", Kind::kTableRead, kCaseDelete, kGoesOn},
      {"SystemConfig", Kind::kTableRead, kCases, kGoesOn},
      {"SystemConfig", Kind::kTableWrite, kDownload, kRunAgain},
      {"SystemConfig", Kind::kTableWrite, kCaseAdd, kNotAdded},
      {"SystemConfig", Kind::kTableWrite, kCaseDelete, kNotDeleted},
      {"SystemConfig", Kind::kTableWrite, kCases, kGoesOn},
      {"SystemConfig", Kind::kTableWrite, kList, kRunAgain},
      {"SystemConfig", Kind::kAlterWaiting, kDownload, kRunAgain},
      {"SystemConfig", Kind::kAlterWaiting, kCaseAdd, kNotAdded},
      {"SystemConfig", Kind::kAlterWaiting, kCaseDelete, kNotDeleted},
      {"SystemConfig", Kind::kAlterWaiting, kCases, kGoesOn},
      {"SystemConfig", Kind::kAlterWaiting, kList, kRunAgain},
      {"Site", Kind::kRow, kCaseAdd, kGoesOn},
      {"Site", Kind::kRow, kCaseDelete, kGoesOn},
      {"Site", Kind::kRow, kCases, kGoesOn},
      {"Site", Kind::kTableRead, kCaseAdd, kGoesOn},
      {"Site", Kind::kTableRead, kCaseDelete, kGoesOn},
      {"Site", Kind::kTableRead, kCases, kGoesOn},
      {"Site", Kind::kTableWrite, kDownload, kNotRead},
      {"Site", Kind::kTableWrite, kCaseAdd, kRunAgain},
      {"Site", Kind::kTableWrite, kCaseDelete, kGoesOn},
      {"Site", Kind::kTableWrite, kCases, kGoesOn},
      {"Site", Kind::kTableWrite, kList, kRunAgain},
      {"Site", Kind::kAlterWaiting, kDownload, kNotRead},
      {"Site", Kind::kAlterWaiting, kCaseAdd, kRunAgain},
      {"Site", Kind::kAlterWaiting, kCaseDelete, kGoesOn},
      {"Site", Kind::kAlterWaiting, kCases, kGoesOn},
      {"Site", Kind::kAlterWaiting, kList, kRunAgain},
      {"HostLock", Kind::kRow, kDownload, kOwnLockHeld},
      {"HostLock", Kind::kRow, kCaseAdd, kGoesOn},
      {"HostLock", Kind::kRow, kCaseDelete, kOwnLockHeld},
      {"HostLock", Kind::kRow, kCases, kGoesOn},
      {"HostLock", Kind::kRow, kList, kOwnLockHeld},
      {"HostLock", Kind::kTableRead, kDownload, kOwnLockHeld},
      {"HostLock", Kind::kTableRead, kCaseAdd, kGoesOn},
      {"HostLock", Kind::kTableRead, kCaseDelete, kOwnLockHeld},
      {"HostLock", Kind::kTableRead, kCases, kGoesOn},
      {"HostLock", Kind::kTableRead, kList, kOwnLockHeld},
      {"HostLock", Kind::kTableWrite, kDownload, kOwnLockHeld},
      {"HostLock", Kind::kTableWrite, kCaseAdd, kGoesOn},
      {"HostLock", Kind::kTableWrite, kCaseDelete, kOwnLockHeld},
      {"HostLock", Kind::kTableWrite, kCases, kGoesOn},
      {"HostLock", Kind::kTableWrite, kList, kOwnLockHeld},
      {"HostLock", Kind::kAlterWaiting, kDownload, kOwnLockHeld},
      {"HostLock", Kind::kAlterWaiting, kCaseAdd, kGoesOn},
      {"HostLock", Kind::kAlterWaiting, kCaseDelete, kOwnLockHeld},
      {"HostLock", Kind::kAlterWaiting, kCases, kGoesOn},
      {"HostLock", Kind::kAlterWaiting, kList, kOwnLockHeld},
      {"OperationLog", Kind::kRow, kCaseAdd, kGoesOn},
      {"OperationLog", Kind::kRow, kCaseDelete, kGoesOn},
      {"OperationLog", Kind::kRow, kCases, kGoesOn},
      {"OperationLog", Kind::kTableRead, kCaseAdd, kGoesOn},
      {"OperationLog", Kind::kTableRead, kCaseDelete, kGoesOn},
      {"OperationLog", Kind::kTableRead, kCases, kGoesOn},
      {"OperationLog", Kind::kTableWrite, kCaseAdd, kGoesOn},
      {"OperationLog", Kind::kTableWrite, kCaseDelete, kGoesOn},
      {"OperationLog", Kind::kTableWrite, kCases, kGoesOn},
      {"OperationLog", Kind::kAlterWaiting, kCaseAdd, kGoesOn},
      {"OperationLog", Kind::kAlterWaiting, kCaseDelete, kGoesOn},
      {"OperationLog", Kind::kAlterWaiting, kCases, kGoesOn},
  };
  for (const auto& [table, kind, command, says] : rows) {
    const std::string name = commandNames[command];
    SCOPED_TRACE(std::string(table) + ", " + KindName(kind) + ", " + name);
    AddCases();
    database->Exec("INSERT INTO Query_CaseInfo (ID, QueryID, CaseInfoID, CreatedBy) VALUES "
                   "('{00000000-0000-0000-0000-0000000000A2}', '{00000000-0000-0000-0000-0000000000B1}', '" +
                   CaseId(2) + "', 'alice')");
    ToolLock lock(*database, server_);
    hosttest::HookedSite site(kSite);
    lock.Take(kind, table);
    const auto began = std::chrono::steady_clock::now();
    const hosttest::Outcome o = hosttest::RunInProcess(argsOf(command));
    const auto took = std::chrono::steady_clock::now() - began;
    lock.LetGo();
    ExpectNoWordOfAFailure(o);
    EXPECT_EQ(o.err.find("Lock wait timeout"), std::string::npos) << o.err;
    // The one wait and the command's own work (list sets up its walk first).
    EXPECT_LT(took, std::chrono::milliseconds(command == kList ? 4000 : 2500)) << o.out << o.err;
    if (says == kGoesOn) {
      EXPECT_EQ(o.code, 0) << o.out << o.err;
    } else {
      EXPECT_EQ(o.code, 1) << o.out << o.err;
      if (says == kOwnLockHeld) {
        ExpectOwnLockHeld(o.err, name);
      } else {
        EXPECT_EQ(o.err, "brivo " + name + ": " + words(says, table) + "\n") << o.out;
      }
      // Nothing written: no case added, none deleted, none started, no link
      // made or gone. (A walk stopped at a save stands where it stopped.)
      if (command != kList) {
        EXPECT_EQ(database->Query("SELECT COUNT(*) FROM CaseInfo"), std::to_string(kCases));
      }
      EXPECT_EQ(database->Query("SELECT COUNT(*) FROM Query_CaseInfo"), "1");
      for (int n = 1; n <= kCases; ++n) EXPECT_EQ(State(n), "0") << n;
    }
    database->Exec("DELETE FROM Query_CaseInfo");
    database->Exec("DELETE FROM CaseInfo");
  }
}

// The global read lock a backup takes, met at the start by the commands
// the case tests above leave out: cases only reads and goes on; list's own
// lock (a write of the locks' table) is refused as such, before any case
// is stored.
TEST_F(HeldLock, TheGlobalReadLockAtTheStartOfCasesAndListIsWaitedForAMoment) {
  testsupport::FixtureServer server;
  ServeResultList(server);
  // The locks' table, made by a first run (of a user without cases).
  ASSERT_EQ(hosttest::RunInProcess({"download", "--base", base, "--user", "nobody", "--all"}).code, 0);
  AddCases();
  const struct {
    std::vector<std::string> args;
    bool goesOn;
  } commands[] = {
      {{"cases", "--base", base, "--user", "alice"}, true},
      {{"list", "--base", base, "--user", "alice", "--site", "30", "--query", "Widgets", "--items", "basic", "--url",
        server.Url("/results.html")},
       false},
  };
  for (const auto& [args, goesOn] : commands) {
    SCOPED_TRACE(args[0]);
    ToolLock lock(*database, server_);
    lock.Take(Kind::kGlobalRead, "");
    const auto began = std::chrono::steady_clock::now();
    const hosttest::Outcome o = hosttest::RunInProcess(args);
    const auto took = std::chrono::steady_clock::now() - began;
    lock.LetGo();
    ExpectNoWordOfAFailure(o);
    EXPECT_EQ(o.err.find("Lock wait timeout"), std::string::npos) << o.err;
    EXPECT_LT(took, std::chrono::milliseconds(4000)) << o.out << o.err;
    if (goesOn) {
      EXPECT_EQ(o.code, 0) << o.out << o.err;
      EXPECT_NE(o.out.find(CaseId(1)), std::string::npos) << o.out;
    } else {
      EXPECT_EQ(o.code, 1) << o.out << o.err;
      ExpectOwnLockHeld(o.err, args[0]);
    }
    EXPECT_EQ(database->Query("SELECT COUNT(*) FROM CaseInfo"), std::to_string(kCases));
    for (int n = 1; n <= kCases; ++n) EXPECT_EQ(State(n), "0") << n;
  }
}

}  // namespace
