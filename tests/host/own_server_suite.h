#pragma once
// A MariaDB server of one test suite's own, for tests that restart it or
// hold its tables whole: started before the suite's first test and stopped
// after its last, so the other suites' server is never touched.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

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

}  // namespace hosttest
