// `case delete` on a server database where a database tool holds a case's
// row (SELECT ... FOR UPDATE in an open transaction): the delete waits for
// it a moment only and names that case as held by another session, the
// cases deleted before it told; and a delete stopped by a signal while it
// waits there tells every case it deleted, in whole lines, to a file or a
// pipe alike.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/program_run.h"
#include "tests/host/server_database.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/temp_dir.h"

namespace {

std::string CaseId(int n) { return hosttest::NumberedCaseId("DE1E7ED0", n); }

class CaseDeleteHeld : public ::testing::Test {
 protected:
  void SetUp() override {
    KORM_REQUIRE_MARIADB();
    database.emplace();
    ASSERT_EQ(hosttest::MakeServerHost(base, database->name(), scratch.path()).code, 0);
  }
  // The command line deleting cases 1 to n, and those cases stored.
  std::vector<std::string> DeleteOf(int cases) const {
    std::vector<std::string> args{"case", "delete"};
    std::string values;
    for (int n = 1; n <= cases; ++n) {
      values += std::string(n == 1 ? "" : ", ") + "('" + CaseId(n) + "', '20', 'WO" + std::to_string(n) +
                "', '99', '0', '0', 'brivo')";
      args.push_back(CaseId(n));
    }
    database->Exec("INSERT INTO CaseInfo (ID, SiteID, PubNO, CaseTypeID, DownloadStatusID, IsDeleted, CreatedBy) "
                   "VALUES " + values);
    args.insert(args.end(), {"--base", base});
    return args;
  }
  // The tool holds case n's row until Release.
  void Hold(int n) {
    tool = database->Connect();
    tool->Execute("START TRANSACTION");
    tool->Execute("SELECT ID FROM CaseInfo WHERE ID = '" + CaseId(n) + "' FOR UPDATE");
  }
  void Release() { tool->Execute("ROLLBACK"); }
  int Remaining() const { return std::stoi(database->Query("SELECT COUNT(*) FROM CaseInfo")); }

  testsupport::TempDir work;
  testsupport::TempDir scratch;
  std::string base = work / "base";
  std::optional<hosttest::OwnServerDatabase> database;
  db::ConnectionRef tool;
};

// It waited for the server's statement time-out (30 s) and said only that
// the statement was interrupted.
TEST_F(CaseDeleteHeld, AHeldCaseIsNamedAfterAMomentAndTheCasesDeletedBeforeItStayTold) {
  const std::vector<std::string> args = DeleteOf(5);
  Hold(3);
  const auto began = std::chrono::steady_clock::now();
  const hosttest::Outcome o = hosttest::RunInProcess(args);
  const auto took = std::chrono::steady_clock::now() - began;
  Release();
  EXPECT_EQ(o.code, 1);
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_EQ(o.out, "Case " + CaseId(1) + " deleted\nCase " + CaseId(2) + " deleted\n");
  EXPECT_EQ(o.err, "brivo case delete: case " + CaseId(3) +
                       " was not deleted: another database session holds its row (a lock wait, not a lost server); "
                       "delete it again once that session ends\n");
  EXPECT_EQ(database->Query("SELECT ID FROM CaseInfo ORDER BY ID"),
            CaseId(3) + "," + CaseId(4) + "," + CaseId(5));
}

// The lines still buffered were lost when the signal ended the command:
// none of 200 deleted cases told in a file, some hundreds in a pipe, the
// last one cut.
TEST_F(CaseDeleteHeld, ADeleteStoppedByASignalTellsEveryCaseItDeleted) {
  constexpr int kCases = 300;
  constexpr int kHeld = 200;
  const std::vector<std::string> args = DeleteOf(kCases);
  for (const bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "through a pipe" : "into a file");
    if (pipe) DeleteOf(kCases);
    const std::string fifo = scratch / "out.fifo";
    int readEnd = -1;
    if (pipe) {
      ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
      readEnd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(readEnd, 0);
    }
    Hold(kHeld);
    std::string piped;
    std::optional<hosttest::StartedProgram> run;
    run.emplace(scratch.path(), args, pipe ? fifo : "");
    std::thread reader;
    if (pipe) {
      fcntl(readEnd, F_SETFL, fcntl(readEnd, F_GETFL) & ~O_NONBLOCK);
      reader = std::thread([&] {
        char buffer[4096];
        for (ssize_t n; (n = read(readEnd, buffer, sizeof buffer)) != 0;) {
          if (n > 0) piped.append(buffer, static_cast<std::size_t>(n));
        }
      });
    }
    // The delete waits for the held row: every case before it is gone.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (Remaining() > kCases - kHeld + 1 && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ::kill(run->pid(), SIGTERM);
    const hosttest::ProgramResult result = run->Wait();
    if (pipe) {
      reader.join();
      close(readEnd);
      unlink(fifo.c_str());
    }
    Release();
    EXPECT_EQ(result.exitCode, 143) << result.err;
    std::set<std::string> gone;
    for (int n = 1; n <= kCases; ++n) gone.insert(CaseId(n));
    std::istringstream remaining(database->Query("SELECT ID FROM CaseInfo"));
    for (std::string id; std::getline(remaining, id, ',');) gone.erase(id);
    EXPECT_EQ(gone.size(), static_cast<std::size_t>(kHeld - 1));
    const std::string out = pipe ? piped : result.out;
    std::set<std::string> told;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_TRUE(line.starts_with("Case ") && line.ends_with(" deleted")) << line;
      told.insert(line.substr(5, line.size() - 5 - 8));
    }
    EXPECT_TRUE(out.empty() || out.back() == '\n') << out;
    EXPECT_EQ(told, gone);
    database->Exec("DELETE FROM CaseInfo");
  }
}

}  // namespace
