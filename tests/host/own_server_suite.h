#pragma once
// A MariaDB server of one test suite's own, for tests that restart it or
// hold its tables whole: started before the suite's first test and stopped
// after its last, so the other suites' server is never touched.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/host/program_run.h"
#include "tests/host/server_database.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/temp_dir.h"

namespace hosttest {

// Suite is the fixture deriving from it: each suite has its own server.
template <class Suite>
class OwnServerSuite : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    if (!testsupport::TestMariaDb().running) return;
    folder_.emplace();
    if (Script("start") == 0) server_ = testsupport::ReadMariaDbInfo(folder_->path() + "/server.info");
  }
  static void TearDownTestSuite() {
    if (!folder_) return;
    Script("stop");
    folder_.reset();
    server_ = {};
  }

 protected:
  // Runs the server script's action (start, stop, halt, resume) on it.
  static int Script(const std::string& action) {
    return std::system(("bash '" MARIADB_SERVER_SCRIPT "' " + action + " '" + folder_->path() + "' >/dev/null")
                           .c_str());
  }

  static inline std::optional<testsupport::TempDir> folder_;
  static inline testsupport::MariaDbServer server_;
};

// Alice's base directory on a database of its own on the suite's server,
// the site's cases run one at a time, and every statement bounded to 3 s:
// a wait without a bound shows as that time-out within the test.
template <class Suite, int32_t kSite>
class OwnServerHost : public OwnServerSuite<Suite> {
 protected:
  void SetUp() override {
    KORM_REQUIRE_MARIADB();
    ASSERT_TRUE(this->server_.running) << "the suite's own server did not start";
    database.emplace(this->server_);
    ASSERT_EQ(MakeServerHost(base, database->name(), scratch.path(), this->server_).code, 0);
    database->Exec("UPDATE Site SET MaxThreads = '1', ItemInterval = '0' WHERE ID = " + std::to_string(kSite));
    AddDatabaseParameters(base, {{"CommandTimeout", "3"}});
  }

  testsupport::TempDir work;
  testsupport::TempDir scratch;
  std::string base = work / "alice";
  std::optional<OwnServerDatabase> database;
};

}  // namespace hosttest
