#include "dal/config/sqlite_bootstrap.h"

#include <filesystem>
#include <memory>
#include <vector>
#include <random>
#include <string>

#include "dal/config/application_tables.h"
#include "dal/config/embedded_resources.h"
#include "dal/dialects/sqlite_database.h"
#include "dal/upgrade/script_split.h"
#include "platform/com/error.h"
#include "platform/db/connection.h"
#include "platform/db/connection_string.h"
#include "platform/db/one_transaction.h"
#include "platform/db/session_keeper.h"

namespace korm::dal {
namespace {

std::string UniqueSuffix() {
  std::random_device random;
  return std::to_string(random()) + std::to_string(random());
}

}  // namespace

void EnsureSqliteApplicationDatabase(CRelationalDatabase& database) {
  auto* sqlite = dynamic_cast<CSqliteDatabase*>(&database);
  if (!sqlite) return;
  const std::string connStr = sqlite->ConnStr().empty() ? sqlite->BuildConnectionString() : sqlite->ConnStr();
  const std::string file = db::ConnectionString::Parse(connStr).Get("Data Source");
  if (file.empty() || file == ":memory:" || file.starts_with("file:")) return;
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) return;
  if (const auto folder = std::filesystem::path(file).parent_path(); !folder.empty()) {
    std::filesystem::create_directories(folder, ec);
  }

  // Made beside the target and linked into place only when the target is
  // still missing, so threads that start together on a fresh directory
  // neither meet a half-made database nor replace one in use.
  const std::string partial = file + "." + UniqueSuffix() + ".new";
  try {
    db::Connection conn;
    conn.Open("Provider=SQLite;Data Source=" + db::QuoteOleDbValue(partial));
    conn.BeginTrans();
    for (const std::string& statement : SplitUpgradeScript(res::SqliteApplicationSchema())) conn.Execute(statement);
    conn.CommitTrans();
    conn.Close();
    // Closed for good before it is linked into place: until then the
    // schema may be in the log only.
    db::CloseKeptSession(partial);
  } catch (const com::ComError&) {
    db::RemoveSqliteFile(partial);
    throw;
  }
  std::filesystem::create_hard_link(partial, file, ec);
  db::RemoveSqliteFile(partial);
  if (ec && !std::filesystem::exists(file)) {
    com::Raise(com::kErrPathNotFound, "KormDal", com::RuntimeErrorText(com::kErrPathNotFound) + ": " + file);
  }
}

std::vector<std::string> CompleteSqliteApplicationDatabase(const std::string& file) {
  const auto conn = std::make_shared<db::Connection>();
  conn->Open("Provider=SQLite;Data Source=" + db::QuoteOleDbValue(file));
  const std::vector<std::string> missing = MissingApplicationTables(conn, true);
  if (missing.empty()) return {};
  // Only what is missing is made: the tables there keep their rows.
  db::InOneTransaction(*conn, [&] {
    for (const std::string& statement : StatementsMaking(res::SqliteApplicationSchema(), missing))
      conn->Execute(statement);
  });
  return missing;
}

}  // namespace korm::dal
