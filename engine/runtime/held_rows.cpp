#include "engine/runtime/held_rows.h"

#include <optional>

#include "dal/db_type.h"
#include "platform/com/error.h"
#include "platform/db/errors.h"

namespace brivo {
namespace {

// The rows changed; nothing when another session's lock kept a row.
std::optional<int32_t> UpdateBounded(korm::dal::clsDBHelper& helper, const std::string& sql) {
  int32_t affected = 0;
  const std::string bounded = helper.Database()->getLockWaitBoundSql(sql, kRowWaitSeconds);
  const auto awayBefore = db::ServerAwayFailures();
  try {
    helper.executeOtherSql(bounded, affected);
  } catch (const com::ComError& e) {
    if (e.Number() == db::kErrLockWait) return std::nullopt;
    // The bound is MariaDB's statement syntax; a MySQL server refuses it,
    // and there the statement runs as it is, waiting as the server waits.
    if (bounded == sql || db::ServerAwayFailures() != awayBefore) throw;
    affected = 0;
    helper.executeOtherSql(sql, affected);
  }
  return affected;
}

}  // namespace

RowsWritten UpdateCasesPastHeld(korm::dal::clsDBHelper& helper, const std::string& set, const std::string& where) {
  const std::string update = "UPDATE CaseInfo SET " + set + " WHERE ";
  RowsWritten rows;
  if (const auto all = UpdateBounded(helper, update + where)) {
    rows.written = *all;
    return rows;
  }
  // A plain read waits for no row lock.
  std::vector<std::string> ids;
  const auto rs = helper.executeQuerySql("SELECT ID FROM CaseInfo WHERE " + where);
  for (; rs && !rs->Eof(); rs->MoveNext()) ids.push_back(rs->Fields().Item(0).Value().ToString());
  for (const std::string& id : ids) {
    const std::string one = "ID = " + helper.getValueFor(com::Variant(id), korm::dal::DbTGuid) + " AND (" + where + ")";
    if (const auto written = UpdateBounded(helper, update + one))
      rows.written += *written;
    else
      rows.held.push_back(id);
  }
  return rows;
}

}  // namespace brivo
