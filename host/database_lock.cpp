#include "host/database_lock.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "dal/dialects/my_sql_database.h"
#include "dal/dialects/sqlite_database.h"
#include "dal/sql_literal.h"
#include "engine/runtime/adapter_state.h"
#include "platform/com/error.h"
#include "platform/db/connection_string.h"
#include "platform/db/recordset.h"

namespace brivo::host {
namespace fs = std::filesystem;
namespace {

// The longest wait_timeout the server takes: an idle session would otherwise
// be ended after eight hours, and its lock with it.
constexpr char kKeepSessionOpen[] = "SET SESSION wait_timeout = 31536000";

std::string ConnectionStringOf(korm::dal::CRelationalDatabase& database) {
  if (!database.ConnStr().empty()) return database.ConnStr();
  if (auto* mysql = dynamic_cast<korm::dal::CMySqlDatabase*>(&database)) return mysql->BuildConnectionString();
  if (auto* sqlite = dynamic_cast<korm::dal::CSqliteDatabase*>(&database)) return sqlite->BuildConnectionString();
  return {};
}

std::string HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "unknown";
  return name;
}

std::string Holder(const std::string& user, std::string_view command, const std::string& base) {
  return "process " + std::to_string(getpid()) + " on " + HostName() + ", brivo " + std::string(command) + " in " +
         base + " as user " + user;
}

// The first field of the first row, empty for none or NULL.
std::string FirstValue(const db::ConnectionRef& conn, const std::string& sql) {
  db::Recordset rs;
  rs.Open(sql, conn);
  if (rs.Eof()) return {};
  const com::Variant& value = rs.Fields().Item(0).Value();
  return value.IsNull() ? std::string() : value.ToString();
}

// Who holds the lock, as far as the server shows it to this account.
std::string ServerHolder(const db::ConnectionRef& conn, const std::string& lockName) {
  const std::string id = FirstValue(conn, "SELECT IS_USED_LOCK(" + korm::dal::QuoteSqlText(lockName) + ")");
  if (id.empty()) return "a host that just ended";
  std::string text = "server connection " + id;
  db::Recordset rs;
  rs.Open("SELECT HOST, TIME FROM information_schema.PROCESSLIST WHERE ID = " + std::to_string(std::stoll(id)), conn);
  if (!rs.Eof()) {
    text += " from " + rs.Fields().Item(0).Value().ToString() + ", connected for " +
            rs.Fields().Item(1).Value().ToString() + " s";
  }
  return text;
}

db::ConnectionRef LockServerDatabase(korm::dal::CRelationalDatabase& database, const std::string& user) {
  const std::string connStr = ConnectionStringOf(database);
  const db::ConnectionString parts = db::ConnectionString::Parse(connStr);
  const std::string databaseName = parts.Has("Database") ? parts.Get("Database") : parts.Get("Initial Catalog");
  const std::string where = "the database " + databaseName + " on " + parts.Get("Server") +
                            (parts.Get("Port").empty() ? "" : ":" + parts.Get("Port"));
  const std::string lockName = ServerLockName(databaseName, user);
  try {
    auto conn = std::make_shared<db::Connection>();
    conn->Open(connStr);
    conn->Execute(kKeepSessionOpen);
    const std::string got = FirstValue(conn, "SELECT GET_LOCK(" + korm::dal::QuoteSqlText(lockName) + ", 0)");
    if (got == "1") return conn;
    if (got == "0") {
      throw std::runtime_error("another brivo of user " + user + " is working on " + where + " (" +
                               ServerHolder(conn, lockName) + "); wait for it to end, then run this again");
    }
    throw std::runtime_error("the server of " + where + " did not give this run its lock");
  } catch (const com::ComError& e) {
    throw std::runtime_error("cannot hold " + where + " for this run: " + e.Description());
  }
}

}  // namespace

DatabaseLocks::~DatabaseLocks() {
  for (const db::ConnectionRef& session : sessions_) {
    try {
      session->Close();
    } catch (const com::ComError&) {  // the server frees the lock with the session anyway
    }
  }
}

std::string DatabaseLockFile(const std::string& file) {
  std::error_code ec;
  fs::path resolved = fs::canonical(file, ec);
  if (ec) resolved = fs::absolute(file).lexically_normal();
  return resolved.string() + ".lock";
}

std::string ServerLockName(const std::string& databaseName, const std::string& user) {
  // Lock names are short and server-wide: a hash of database and user.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : databaseName + '\n' + user) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char text[40];
  std::snprintf(text, sizeof text, "brivo:%016llx", static_cast<unsigned long long>(hash));
  return text;
}

DatabaseLocks LockDatabases(const std::vector<korm::dal::RelationalDatabaseRef>& databases, const std::string& user,
                            std::string_view command, const std::string& base) {
  DatabaseLocks locks;
  std::vector<const korm::dal::CRelationalDatabase*> seen;
  std::vector<std::string> files;
  for (const korm::dal::RelationalDatabaseRef& database : databases) {
    if (!database || std::find(seen.begin(), seen.end(), database.get()) != seen.end()) continue;
    seen.push_back(database.get());
    if (dynamic_cast<korm::dal::CSqliteDatabase*>(database.get())) {
      const std::string file = db::ConnectionString::Parse(ConnectionStringOf(*database)).Get("Data Source");
      if (file.empty() || file == ":memory:" || file.starts_with("file:")) continue;
      const std::string lockFile = DatabaseLockFile(file);
      if (std::find(files.begin(), files.end(), lockFile) != files.end()) continue;
      files.push_back(lockFile);
      locks.files_.push_back(LockFile(lockFile, "the database file " + lockFile.substr(0, lockFile.size() - 5),
                                      Holder(user, command, base)));
    } else if (dynamic_cast<korm::dal::CMySqlDatabase*>(database.get())) {
      locks.sessions_.push_back(LockServerDatabase(*database, user));
    }
  }
  return locks;
}

DatabaseLocks LockEngineDatabases(const std::string& user, std::string_view command, const std::string& base) {
  const AdapterState& state = ThreadAdapterState();
  std::vector<korm::dal::RelationalDatabaseRef> databases;
  for (const korm::dal::DBHelperPtr& helper : {state.g_DefaultDBHelper, state.g_CaseInfoDBHelper}) {
    if (helper) databases.push_back(helper->Database());
  }
  return LockDatabases(databases, user, command, base);
}

}  // namespace brivo::host
