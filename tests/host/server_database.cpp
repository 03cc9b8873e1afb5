/*
 * Gives a test a throwaway database on a MariaDB server and sets up base directories that use it
 * as their default database. An OwnServerDatabase creates its database through a short-lived admin
 * connection and drops it through another; in between, its statements and queries each open a
 * connection of their own. MakeServerHost rewrites a base's configuration between two runs of
 * init. The last functions act on the sessions and locks that other connections have on such a
 * database.
 */
#include "tests/host/server_database.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/error.h"
#include "platform/db/recordset.h"
#include "tests/host/program_run.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/temp_dir.h"

namespace hosttest {

std::string ServerConnectionString(const std::string& database, const testsupport::MariaDbServer& server) {
  return "Driver={MariaDB};Server=" + server.host + ";Port=" + std::to_string(server.port) + ";Database=" + database +
         ";User Id=" + server.user + ";Password=" + server.password;
}

OwnServerDatabase::OwnServerDatabase(const testsupport::MariaDbServer& server) : server_(server) {
  // The process ID keeps test processes running at once apart, the counter the objects within one
  // process: process 4711 makes korm_hosts_4711_1, then korm_hosts_4711_2.
  static std::atomic<int> counter{0};
  name_ = "korm_hosts_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  db::Connection admin;
  // Connects to the server's configured database, as the new one does not exist yet.
  admin.Open(ServerConnectionString(server_.database, server_));
  admin.Execute("CREATE DATABASE " + name_ + " CHARACTER SET utf8mb4 COLLATE utf8mb4_bin");
}

OwnServerDatabase::~OwnServerDatabase() {
  // An exception leaving a destructor would end the test process, so a failed drop is reported as
  // a test failure instead.
  try {
    db::Connection admin;
    admin.Open(ServerConnectionString(server_.database, server_));
    admin.Execute("DROP DATABASE IF EXISTS " + name_);
  } catch (const com::ComError& e) {
    ADD_FAILURE() << "cleanup: " << e.Description();
  }
}

db::ConnectionRef OwnServerDatabase::Connect() const {
  auto conn = std::make_shared<db::Connection>();
  conn->Open(ServerConnectionString(name_, server_));
  return conn;
}

// Session state, such as a user lock or variable, must not be expected to carry over from one call
// to the next.
void OwnServerDatabase::Exec(const std::string& sql) const { Connect()->Execute(sql); }

std::string OwnServerDatabase::Query(const std::string& sql) const {
  db::Recordset rs;
  rs.Open(sql, Connect());
  std::string out;
  for (; !rs.Eof(); rs.MoveNext()) {
    // Two rows (1, NULL) and (2, x) come out as "1|NULL,2|x".
    if (!out.empty()) out += ",";
    for (int32_t i = 0; i < rs.Fields().Count(); ++i) {
      const com::Variant& v = rs.Fields().Item(i).Value();
      out += (i > 0 ? "|" : "") + (v.IsNull() ? std::string("NULL") : v.ToString());
    }
  }
  return out;
}

Outcome MakeServerHost(const std::string& base, const std::string& database, const std::string& scratch,
                       const testsupport::MariaDbServer& server) {
  // The first init makes the Config folder whose Brivo.xml is replaced below.
  const Outcome first = RunInProcess({"init", base});
  EXPECT_EQ(first.code, 0) << first.err;
  const std::string config =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Config LangCode=\"en-US:English\" LogLevel=\"15\" SysID=\"\" SysVer=\"1.0\" WebServer=\"\">\n"
      "  <database name=\"Default\" class=\"CMySqlDatabase\">\n"
      "    <parameter name=\"serverName\" value=\"" + server.host + "\"/>\n"
      "    <parameter name=\"portNumber\" value=\"" + std::to_string(server.port) + "\"/>\n"
      "    <parameter name=\"databaseName\" value=\"" + database + "\"/>\n"
      "    <parameter name=\"userName\" value=\"" + server.user + "\"/>\n"
      "  </database>\n</Config>\n";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // next program reads it.
  std::ofstream(base + "/Config/Brivo.xml", std::ios::binary | std::ios::trunc) << config;
  // The password is left out of the XML above and handed over as the program's input.
  const auto stored = RunProgram(scratch, {"config", "set-password", "--base", base}, server.password + "\n");
  EXPECT_EQ(stored.exitCode, 0) << stored.err;
  return RunInProcess({"init", base});
}

std::string NumberedCaseId(const char* group, int n) {
  char id[40];
  // Group "5E2FE200" and n 1 give {5E2FE200-0000-0000-0000-000000000001}: 38 characters, which fit
  // the buffer with the closing null.
  std::snprintf(id, sizeof id, "{%.8s-0000-0000-0000-%012d}", group, n);
  return id;
}

void WaitUntilNoLockHeld(const OwnServerDatabase& database) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  // IS_USED_LOCK gives the holder's connection ID, or NULL for a free lock, so rows may remain in
  // HostLock while the count is 0. Running into the limit returns without failing the test.
  while (database.Query("SELECT COUNT(*) FROM HostLock WHERE IS_USED_LOCK(Name) IS NOT NULL") != "0" &&
         std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void KillOtherSessions(const OwnServerDatabase& database) {
  const db::ConnectionRef conn = database.Connect();
  db::Recordset rs;
  rs.Open("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '" + database.name() +
              "' AND ID <> CONNECTION_ID()",
          conn);
  // The IDs are read to the end first, because the KILLs run on the same connection as the query.
  // KILL may return before the session's locks are freed, so a test that needs them free calls
  // WaitUntilNoLockHeld afterwards.
  std::vector<std::string> ids;
  for (; !rs.Eof(); rs.MoveNext()) ids.push_back(rs.Fields().Item(0).Value().ToString());
  for (const std::string& id : ids) {
    try {
      conn->Execute("KILL " + id);
    } catch (const com::ComError&) {  // a session that ended by itself meanwhile
    }
  }
}

}  // namespace hosttest
