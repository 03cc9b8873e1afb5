#include "tests/adapters/base_database.h"

#include <memory>

#include "platform/db/connection.h"
#include "tests/db/scratch_database.h"

namespace adaptertest {

namespace {

std::string ConnectionString(const std::string& base) {
  return "Provider=SQLite;Data Source=" + base + "/Data/Brivo.db";
}

}  // namespace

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
