/*
 * Runs SQL directly on the SQLite file under a base directory. The helpers share one connection
 * string, and each call opens and closes its own connection, so no connection is held between
 * calls; StoreListedCase builds an INSERT and passes it to BaseExec.
 */
#include "tests/adapters/base_database.h"

#include <atomic>
#include <cstdio>
#include <memory>

#include "dal/sql_literal.h"
#include "platform/db/connection.h"
#include "tests/db/scratch_database.h"

namespace adaptertest {

namespace {

std::string ConnectionString(const std::string& base) {
  return "Provider=SQLite;Data Source=" + base + "/Data/Brivo.db";
}

}  // namespace

std::string StoreListedCase(const std::string& base, int32_t site,
                            const std::vector<std::pair<std::string, std::string>>& columns) {
  static std::atomic<int> serial = 0;
  char id[64];
  // The counter makes IDs unique within one process: the first call gives
  // {0E0E0E0E-0000-4000-8000-000000000001}.
  std::snprintf(id, sizeof id, "{0E0E0E0E-0000-4000-8000-%012d}", ++serial);
  std::string names = "ID, SiteID, DownloadStatusID, IsDeleted";
  std::string values = korm::dal::QuoteSqlText(id) + ", " + korm::dal::QuoteSqlText(std::to_string(site)) + ", '0', '0'";
  for (const auto& [name, value] : columns) {
    // Names go in unquoted, unlike the values, so they must be real columns other than the four
    // set above.
    names += ", " + name;
    values += ", " + korm::dal::QuoteSqlText(value);
  }
  BaseExec(base, "INSERT INTO CaseInfo (" + names + ") VALUES (" + values + ")");
  return id;
}

void BaseExec(const std::string& base, const std::string& sql) {
  db::Connection conn;
  conn.Open(ConnectionString(base));
  conn.Execute(sql);
  conn.Close();
}

std::string BaseValue(const std::string& base, const std::string& sql) {
  const auto conn = std::make_shared<db::Connection>();
  conn->Open(ConnectionString(base));
  std::string value = dbtest::QueryText(*conn, sql);
  conn->Close();
  return value;
}

}  // namespace adaptertest
