#pragma once
// The private MariaDB server that the CTest fixture (mariadb_server.sh)
// starts for the database tests. Tests skip only when no server binary is
// installed; a server that is installed but not running is a failure.

#include <string>

namespace testsupport {

struct MariaDbServer {
  bool running = false;
  bool absent = false;  // no server binary installed: skip
  std::string message;  // why it is not running
  std::string host;
  int port = 0;
  std::string user;
  std::string password;
  std::string database;
};

// Read once from KORM_MARIADB_INFO, else from the build tree's info file.
const MariaDbServer& TestMariaDb();

// The server an info file written by mariadb_server.sh describes.
MariaDbServer ReadMariaDbInfo(const std::string& path);

}  // namespace testsupport

// In SetUp or a test body: skip when no server is installed, fail when one
// is installed but the fixture did not start it.
#define KORM_REQUIRE_MARIADB()                                       \
  do {                                                               \
    const auto& korm_server_ = ::testsupport::TestMariaDb();         \
    if (korm_server_.absent) GTEST_SKIP() << korm_server_.message;   \
    ASSERT_TRUE(korm_server_.running) << korm_server_.message;       \
  } while (0)
