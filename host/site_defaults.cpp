#include "host/site_defaults.h"

#include <memory>

#include "dal/config/embedded_resources.h"
#include "dal/upgrade/script_split.h"
#include "host/site_record.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"

namespace brivo::host {

std::map<std::string, std::string> ShippedSiteAddresses(int site) {
  // The schema a new database file is made with, default rows included,
  // made in memory: the rows are read as a new base directory has them.
  auto conn = std::make_shared<db::Connection>();
  conn->Open("Provider=SQLite;Data Source=:memory:");
  for (const std::string& statement : korm::dal::SplitUpgradeScript(korm::dal::res::SqliteApplicationSchema()))
    conn->Execute(statement);
  std::map<std::string, std::string> shipped;
  for (const std::string& field : SiteAddressFields()) shipped[field];
  db::Recordset rs;
  rs.Open("SELECT * FROM Site WHERE ID = " + std::to_string(site), conn);
  if (rs.Eof()) return shipped;
  for (auto& [field, value] : shipped) {
    const com::Variant v = rs.Fields().Item(field).Value();
    if (!v.IsNull()) value = v.ToString();
  }
  return shipped;
}

}  // namespace brivo::host
