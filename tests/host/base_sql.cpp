/*
 * Runs SQL straight on the SQLite file Data/Brivo.db under a base directory, with a connection
 * opened and closed for each call.
 */
#include "tests/host/base_sql.h"

#include <memory>

#include "platform/db/connection.h"
#include "platform/db/recordset.h"

namespace hosttest {

void ExecInBase(const std::string& base, const std::string& sql) {
  db::Connection conn;
  conn.Open("Provider=SQLite;Data Source=" + base + "/Data/Brivo.db");
  conn.Execute(sql);
  conn.Close();
}

std::string ValueInBase(const std::string& base, const std::string& sql) {
  const auto conn = std::make_shared<db::Connection>();
  conn->Open("Provider=SQLite;Data Source=" + base + "/Data/Brivo.db");
  db::Recordset rs;
  rs.Open(sql, conn);
  // Eof is tested first, because without a row there is no field to read.
  std::string value =
      rs.Eof() || rs.Fields().Item(0).Value().IsNull() ? std::string() : rs.Fields().Item(0).Value().ToString();
  rs.Close();
  conn->Close();
  return value;
}

}  // namespace hosttest
