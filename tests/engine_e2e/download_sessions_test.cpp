// brivo download run in-process on more cases than adapter threads: each
// thread that works on a database file (the host's, each adapter's) opens
// it once in the run, whatever its checks, loading, saves and summary read.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/base_directory.h"
#include "host/commands.h"
#include "platform/db/sqlite/sqlite_backend.h"
#include "tests/db/scratch_database.h"
#include "tests/engine_e2e/adapter/adapter_script.h"
#include "tests/engine_e2e/adapter/scripted_adapter.h"
#include "tests/engine_e2e/engine_world.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace e2e {
namespace {

constexpr int kCases = 6;  // fewer than ten: one digit each
constexpr uint64_t kAdapterThreads = 2;
// The application database and the metadata file.
constexpr uint64_t kFiles = 2;

TEST(DownloadSessions, EachThreadOpensEachDatabaseFileOnce) {
  testsupport::TempDir work;
  const std::string base = work / "base";
  testsupport::FixtureServer site{"site"};
  // The engine's start timers pass quickly; the stall check has a floor of
  // real time, so a slow machine does not end the run.
  testsupport::FastClock fast{20};
  testsupport::ScopedClock scoped{fast};
  RegisterScriptedServer({kUsSite});
  AdapterScript::Instance().Reset("http://" + site.HostPort());
  site.OnHandler({"GET", "/base"}, [](const testsupport::RecordedRequest& r) {
    return testsupport::Reply::Ok("<html><head><title>Title " + r.query + "</title></head><body></body></html>");
  });

  brivo::host::InitBaseDirectory(base);
  {
    db::Connection conn;
    conn.Open("Provider=SQLite;Data Source=" + base + "/Data/Brivo.db");
    dbtest::Exec(conn, "UPDATE Site SET MaxThreads = '" + std::to_string(kAdapterThreads) +
                           "', ItemInterval = '' WHERE ID = " + std::to_string(kUsSite));
    for (int i = 1; i <= kCases; ++i) {
      const std::string id = "{00000000-0000-0000-0000-" + std::string(11, '0') + std::to_string(i) + "}";
      // The default user's cases, which --all takes.
      dbtest::Exec(conn, "INSERT INTO CaseInfo (ID, SiteID, CaseTypeID, IPNO, AppNO, Name, IsDeleted, CreatedBy) "
                         "VALUES ('" + id + "', '" + std::to_string(kUsSite) + "', '2', 'N" + std::to_string(i) +
                             "', 'A" + std::to_string(i) + "', 'Case', '0', 'brivo')");
    }
  }

  const uint64_t before = db::sqlite::SessionsOpened();
  std::ostringstream out, err;
  const int code = brivo::host::RunBrivo({"download", "--base", base, "--all", "--items", "basic"}, out, err);
  const uint64_t opened = db::sqlite::SessionsOpened() - before;
  ASSERT_EQ(code, 0) << out.str() << err.str();
  EXPECT_EQ(AdapterScript::Instance().FinishedCount(), static_cast<std::size_t>(kCases));
  EXPECT_EQ(AdapterScript::Instance().Threads(kUsSite).size(), kAdapterThreads);
  // The host's thread and each adapter's, once per file.
  EXPECT_LE(opened, (1 + kAdapterThreads) * kFiles);
}

}  // namespace
}  // namespace e2e
