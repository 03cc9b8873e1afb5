#include "tests/host/base_sql.h"

#include "platform/db/connection.h"

namespace hosttest {

void ExecInBase(const std::string& base, const std::string& sql) {
  db::Connection conn;
  conn.Open("Provider=SQLite;Data Source=" + base + "/Data/Brivo.db");
  conn.Execute(sql);
  conn.Close();
}

}  // namespace hosttest
