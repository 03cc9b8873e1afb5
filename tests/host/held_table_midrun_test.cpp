// Another database session's lock on a table other than the case table,
// taken while a download goes on: the locks' own table (which every write
// of a case reads, and the lock's keepalive writes), the sites and the
// settings (read as the run starts), the global read lock and named locks
// waited for on the run's own lock names. Met at the hand-out of the next
// case, at a case's save and at the stop, each either costs the run
// nothing or leaves the cases it holds back as they were, named once with
// the table held, within the one short wait: never the server's time-out,
// never a lost server. The suite runs its own server: the global read lock
// would hold back every other test's writes.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/host/hooked_site.h"
#include "tests/host/program_run.h"
#include "tests/host/own_server_suite.h"
#include "tests/host/server_database.h"
#include "tests/host/tool_lock.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/temp_dir.h"

namespace {

using hosttest::LockKind;

constexpr int32_t kSite = 20;
constexpr int kCases = 2;

std::string CaseId(int n) { return hosttest::NumberedCaseId("4E1D0C1E", n); }

class HeldTableMidRun : public hosttest::OwnServerHost<HeldTableMidRun, kSite> {
 protected:
  void AddCases() const {
    for (int n = 1; n <= kCases; ++n) {
      database->Exec("INSERT INTO CaseInfo (ID, SiteID, PubNO, CaseTypeID, DownloadStatusID, IsDeleted, CreatedBy) "
                     "VALUES ('" + CaseId(n) + "', '20', 'WO" + std::to_string(n) + "', '99', '0', '0', 'alice')");
    }
  }
  std::string State(int n) const {
    return database->Query("SELECT DownloadStatusID FROM CaseInfo WHERE ID = '" + CaseId(n) + "'");
  }
  // The lines that name case n as held back by another session's lock.
  static std::vector<std::string> HeldLines(const std::string& text, int n) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
      const std::size_t end = std::min(text.find('\n', from), text.size());
      const std::string line = text.substr(from, end - from);
      if (line.starts_with("Case " + CaseId(n)) && line.find("(a lock wait, not a lost server)") != std::string::npos)
        lines.push_back(line);
      from = end + 1;
    }
    return lines;
  }

};

// Each table download reads or writes once its cases are chosen (and two
// it does not), of each lock kind, taken at one moment of the run: while
// the first case is under way (met by its save and by the hand-out of the
// next), after the first case's final save (met by the save of the next,
// handed out with it), or while the first case is under way, then SIGINT
// (met by the stop's pauses). The run goes on as if nothing were held, or
// each case the lock holds back is named once with the table held and
// left as it was; the others finish or are paused. The summary, which
// looks for the cases' files where the settings say, says so where it
// cannot read them.
TEST_F(HeldTableMidRun, ALockOnAnotherTableDuringARunIsWaitedForAMomentAndNamed) {
  enum When { kHandOut, kSave, kStop };
  const char* const whenNames[] = {"at the hand-out", "at a save", "at the stop"};
  // What the held lock costs the run: nothing, the cases' writes from the
  // moment on, or the summary's look for the cases' files (the settings
  // say where their folders are), the cases finished all the same.
  // kHeldRows: held back, named by its row (another session's rows of the
  // locks' table are not told from the case's own).
  enum Says { kGoesOn, kHeld, kHeldRows, kFilesNotLooked };
  const struct {
    const char* table;
    LockKind kind;
    When when;
    Says says;
  } rows[] = {
      {"HostLock", LockKind::kRow, kHandOut, kHeldRows},
      {"HostLock", LockKind::kRow, kSave, kHeldRows},
      {"HostLock", LockKind::kRow, kStop, kHeldRows},
      {"HostLock", LockKind::kTableRead, kHandOut, kGoesOn},
      {"HostLock", LockKind::kTableRead, kSave, kGoesOn},
      {"HostLock", LockKind::kTableRead, kStop, kGoesOn},
      {"HostLock", LockKind::kTableWrite, kHandOut, kHeld},
      {"HostLock", LockKind::kTableWrite, kSave, kHeld},
      {"HostLock", LockKind::kTableWrite, kStop, kHeld},
      {"HostLock", LockKind::kAlterWaiting, kHandOut, kHeld},
      {"HostLock", LockKind::kAlterWaiting, kSave, kHeld},
      {"HostLock", LockKind::kAlterWaiting, kStop, kHeld},
      {"HostLock", LockKind::kNamedWaiting, kHandOut, kGoesOn},
      {"HostLock", LockKind::kNamedWaiting, kSave, kGoesOn},
      {"HostLock", LockKind::kNamedWaiting, kStop, kGoesOn},
      {"Site", LockKind::kRow, kHandOut, kGoesOn},
      {"Site", LockKind::kRow, kSave, kGoesOn},
      {"Site", LockKind::kRow, kStop, kGoesOn},
      {"Site", LockKind::kTableRead, kHandOut, kGoesOn},
      {"Site", LockKind::kTableRead, kSave, kGoesOn},
      {"Site", LockKind::kTableRead, kStop, kGoesOn},
      {"Site", LockKind::kTableWrite, kHandOut, kGoesOn},
      {"Site", LockKind::kTableWrite, kSave, kGoesOn},
      {"Site", LockKind::kTableWrite, kStop, kGoesOn},
      {"Site", LockKind::kAlterWaiting, kHandOut, kGoesOn},
      {"Site", LockKind::kAlterWaiting, kSave, kGoesOn},
      {"Site", LockKind::kAlterWaiting, kStop, kGoesOn},
      {"SystemConfig", LockKind::kRow, kHandOut, kGoesOn},
      {"SystemConfig", LockKind::kRow, kSave, kGoesOn},
      {"SystemConfig", LockKind::kRow, kStop, kGoesOn},
      {"SystemConfig", LockKind::kTableRead, kHandOut, kGoesOn},
      {"SystemConfig", LockKind::kTableRead, kSave, kGoesOn},
      {"SystemConfig", LockKind::kTableRead, kStop, kGoesOn},
      {"SystemConfig", LockKind::kTableWrite, kHandOut, kFilesNotLooked},
      {"SystemConfig", LockKind::kTableWrite, kSave, kFilesNotLooked},
      {"SystemConfig", LockKind::kTableWrite, kStop, kFilesNotLooked},
      {"SystemConfig", LockKind::kAlterWaiting, kHandOut, kFilesNotLooked},
      {"SystemConfig", LockKind::kAlterWaiting, kSave, kFilesNotLooked},
      {"SystemConfig", LockKind::kAlterWaiting, kStop, kFilesNotLooked},
      // Tables download neither reads nor writes once under way: the case's
      // links and the change log (the case table logs no change).
      {"Query_CaseInfo", LockKind::kAlterWaiting, kHandOut, kGoesOn},
      {"Query_CaseInfo", LockKind::kAlterWaiting, kStop, kGoesOn},
      {"OperationLog", LockKind::kAlterWaiting, kHandOut, kGoesOn},
      {"OperationLog", LockKind::kAlterWaiting, kStop, kGoesOn},
      {"", LockKind::kGlobalRead, kHandOut, kHeld},
      {"", LockKind::kGlobalRead, kSave, kHeld},
      {"", LockKind::kGlobalRead, kStop, kHeld},
  };
  for (const auto& [table, kind, when, says] : rows) {
    SCOPED_TRACE(std::string(table) + ", " + hosttest::LockKindName(kind) + ", " + whenNames[when]);
    AddCases();
    hosttest::ToolLock lock(*database, server_);
    hosttest::HookedSite site(kSite);
    hosttest::SiteMoments moments;
    std::chrono::steady_clock::time_point taken;
    const auto take = [&] {
      lock.Take(kind, table);
      taken = std::chrono::steady_clock::now();
    };
    switch (when) {
      case kHandOut:
        moments.during = [&](int n) {
          if (n == 1) take();
        };
        break;
      case kSave:
        moments.after = [&](int n) {
          if (n == 1) take();
        };
        break;
      case kStop:
        moments.during = [&](int n) {
          if (n != 1) return;
          take();
          std::raise(SIGINT);
        };
        break;
    }
    site.At(moments);
    const hosttest::Outcome o = hosttest::RunInProcess({"download", "--base", base, "--user", "alice", "--all"});
    const auto took = std::chrono::steady_clock::now() - taken;
    site.At({});
    lock.LetGo();
    for (const char* word : {"Lock wait timeout", "max_statement_time", "lost the server", "did not answer",
                             "did not start", "Sql:", "interrupted"}) {
      EXPECT_EQ(o.out.find(word), std::string::npos) << word << "\n" << o.out;
      EXPECT_EQ(o.err.find(word), std::string::npos) << word << "\n" << o.err;
    }
    // The waits the lock costs, each of the one short wait, and the run's
    // own end.
    EXPECT_LT(took, std::chrono::milliseconds(when == kStop ? 2500 : 6000)) << o.out << o.err;
    if (when == kStop) {
      EXPECT_EQ(o.code, 130) << o.out << o.err;
    } else {
      EXPECT_EQ(o.code, says == kHeld || says == kHeldRows ? 1 : 0) << o.out << o.err;
    }
    if (says == kFilesNotLooked) {
      const std::string notLooked = "    files: not looked for: another database session holds the table " +
                                    std::string(table) + " (a lock wait, not a lost server)\n";
      std::size_t lines = 0;
      for (std::size_t at = o.out.find(notLooked); at != std::string::npos; at = o.out.find(notLooked, at + 1)) ++lines;
      EXPECT_EQ(lines, static_cast<std::size_t>(kCases)) << o.out;
    }
    for (int n = 1; n <= kCases; ++n) {
      const std::vector<std::string> lines = HeldLines(o.out, n);
      // The first case finished before a lock taken after its save.
      const bool heldBack = (says == kHeld || says == kHeldRows) && !(when == kSave && n == 1);
      if (!heldBack) {
        EXPECT_TRUE(lines.empty()) << n << "\n" << o.out;
        // Finished, or paused by the stop (the first may have finished).
        if (when == kStop) {
          EXPECT_TRUE(State(n) == "1" || (n == 1 && State(n) == "8")) << n << " " << State(n) << "\n" << o.out;
        } else {
          EXPECT_EQ(State(n), "8") << n << "\n" << o.out;
        }
        continue;
      }
      ASSERT_EQ(lines.size(), 1u) << n << "\n" << o.out;
      if (says == kHeldRows) {
        EXPECT_NE(lines[0].find("another database session holds its row "), std::string::npos) << lines[0];
      } else if (*table) {
        EXPECT_NE(lines[0].find("another database session holds the table " + std::string(table) + " "),
                  std::string::npos)
            << lines[0];
      }
      // As it was: a case under way handed out, one never fetched as it was.
      const bool handedOut = n == 1 || when == kSave;
      EXPECT_EQ(State(n), handedOut ? "2" : "0") << n << "\n" << o.out;
    }
    database->Exec("DELETE FROM CaseInfo");
  }
}

}  // namespace
