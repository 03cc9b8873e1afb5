/*
 * Reads an info file of key=value lines into a MariaDbServer and tells an absent server from one
 * that is installed but not running. TestMariaDb does this once per process and keeps the result,
 * so later changes to the file or the environment go unseen.
 */
#include "tests/support/mariadb_server.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace testsupport {
namespace {

#ifndef KORM_MARIADB_INFO_FILE
#define KORM_MARIADB_INFO_FILE ""
#endif

bool ServerInstalled() {
  for (const char* dir : {"/usr/sbin", "/usr/local/sbin", "/usr/bin", "/usr/local/bin"}) {
    for (const char* name : {"mariadbd", "mysqld"}) {
      if (std::filesystem::exists(std::filesystem::path(dir) / name)) return true;
    }
  }
  return false;
}

}  // namespace

MariaDbServer ReadMariaDbInfo(const std::string& path) {
  MariaDbServer server;
  std::ifstream in(path);
  if (!in) {
    // No info file alone does not mean absent: a server binary in one of the usual folders turns
    // the skip into a failure with instructions.
    if (!ServerInstalled()) {
      server.absent = true;
      server.message = "no MariaDB server binary is installed";
    } else {
      server.message = "MariaDB is installed but the test server is not running (no " + path +
                       "): run the tests through ctest, which starts it, or start it with "
                       "tests/support/mariadb_server.sh start <dir> and set KORM_MARIADB_INFO=<dir>/server.info";
    }
    return server;
  }
  std::map<std::string, std::string> values;
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    // Splits at the first '=' only, so "password=a=b" keeps the value "a=b". Lines without one are
    // ignored, and a repeated key takes its last value.
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  if (values["status"] == "absent") {
    server.absent = true;
    server.message = values["message"];
    return server;
  }
  server.running = values["status"] == "running";
  server.message = server.running ? "" : "the MariaDB info file " + path + " reports no running server";
  server.host = values["host"];
  // A missing or non-numeric port becomes 0.
  server.port = std::atoi(values["port"].c_str());
  server.user = values["user"];
  server.password = values["password"];
  server.database = values["database"];
  return server;
}

const MariaDbServer& TestMariaDb() {
  static const MariaDbServer server = [] {
    const char* env = std::getenv("KORM_MARIADB_INFO");
    // A variable that is set but empty counts as unset.
    return ReadMariaDbInfo(env && *env ? env : KORM_MARIADB_INFO_FILE);
  }();
  return server;
}

}  // namespace testsupport
