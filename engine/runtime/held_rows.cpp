#include "engine/runtime/held_rows.h"

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "dal/db_type.h"
#include "dal/lock_wait_bound.h"
#include "engine/runtime/held_wait_shared.h"
#include "platform/clock/clock.h"
#include "platform/com/error.h"
#include "platform/db/errors.h"
#include "platform/db/lock_wait.h"
#include "platform/text/utf16.h"

namespace brivo {
namespace {

std::mutex g_leftMutex;
std::vector<std::string>& Left() {
  static std::vector<std::string> left;
  return left;
}
// The table other than the case table whose lock kept a case, by its ID.
std::map<std::string, std::string>& HeldTables() {
  static std::map<std::string, std::string> tables;
  return tables;
}

bool IsCaseTable(const std::string& table) { return text::FoldCase(table) == text::FoldCase("CaseInfo"); }

// Runs sql through run with its wait for a row another session holds
// bounded to seconds; the lock wait when such a row outlasted it.
std::optional<com::ComError> RunBounded(korm::dal::clsDBHelper& helper, const std::string& sql, int32_t seconds,
                                        const std::function<void(const std::string&)>& run) {
  try {
    korm::dal::RunLockWaitBounded(*helper.Database(), sql, seconds, run);
  } catch (const com::ComError& e) {
    if (e.Number() == db::kErrLockWait) return e;
    throw;
  }
  return std::nullopt;
}

// The rows changed; nothing when another session's lock kept a row, which
// the statement does not wait for (held then says which lock).
std::optional<int32_t> UpdateUnlessHeld(korm::dal::clsDBHelper& helper, const std::string& sql,
                                        std::optional<com::ComError>* held = nullptr) {
  int32_t affected = 0;
  std::optional<com::ComError> kept = RunBounded(helper, sql, 0, [&](const std::string& statement) {
    affected = 0;
    helper.executeOtherSql(statement, affected);
  });
  const bool written = !kept;
  if (held) *held = std::move(kept);
  return written ? std::optional<int32_t>(affected) : std::nullopt;
}

// The table other than the case table that another session holds whole
// where a write's lock wait named the case table: one its condition reads
// (the run's lock condition reads the locks' table), when a plain read of
// it cannot start (LOCK TABLES ... WRITE, an ALTER TABLE waiting); empty
// otherwise. (The case table's own look tells nothing: the run's own save
// of a case holds its row, and shows the table in use, while it waits. A
// look that locks rows tells nothing either: the run's own sessions lock
// and wait for the locks' rows, and a look queues behind them.)
std::string OtherTableHeld(korm::dal::clsDBHelper& helper, const std::string& condition) {
  std::string other;
  for (const std::string& table : db::StatementTables("SELECT 1 FROM CaseInfo WHERE " + condition)) {
    if (!IsCaseTable(table)) {
      other = table;
      break;
    }
  }
  if (other.empty() || !helper.Database()) return {};
  // A look that waits for no lock: none there leaves the case table (its
  // rows, or the global read lock, which holds back writes only).
  const std::string look = "SELECT COUNT(*) FROM " + other;
  // Where no wait is bounded (SQLite locks the whole file) no row is held.
  if (helper.Database()->getLockWaitBoundSql(look, 0) == look) return {};
  try {
    if (!RunBounded(helper, look, 0, [&](const std::string& statement) { helper.executeQuerySql(statement); }))
      return {};
  } catch (const com::ComError&) {  // a look that failed tells nothing
    return {};
  }
  return other;
}

}  // namespace

int32_t HeldRowWaitSeconds() {
  return static_cast<int32_t>(std::chrono::ceil<std::chrono::seconds>(HeldWaitLeft(kHeldRowsWait)).count());
}

RowsWritten UpdateCasesPastHeld(korm::dal::clsDBHelper& helper, const std::string& set, const std::string& where) {
  const std::string update = "UPDATE CaseInfo SET " + set + " WHERE ";
  RowsWritten rows;
  if (const auto all = UpdateUnlessHeld(helper, update + where)) {
    rows.written = *all;
    return rows;
  }
  clk::Clock& clock = clk::CurrentClock();
  const auto deadline = clock.Monotonic() + HeldWaitLeft(kHeldRowsWait);
  // Sleeps a retry's pause within the wait; false once it has passed.
  const auto pause = [&] {
    const auto now = clock.Monotonic();
    if (now >= deadline) return false;
    clock.Sleep(std::min(kHeldRowRetry, std::chrono::ceil<std::chrono::milliseconds>(deadline - now)));
    return true;
  };
  // A plain read waits for no row lock; a table another session holds for
  // writing, or its definition an ALTER TABLE waits for, holds it back as
  // the write: it waits the same wait.
  std::vector<std::string> ids;
  const std::string select = "SELECT ID FROM CaseInfo WHERE " + where;
  while (const auto unread = RunBounded(helper, select, 0, [&](const std::string& statement) {
    ids.clear();
    const auto rs = helper.executeQuerySql(statement);
    for (; rs && !rs->Eof(); rs->MoveNext()) ids.push_back(rs->Fields().Item(0).Value().ToString());
  })) {
    // Named by the table the read met: the case table, or another one the
    // condition reads (the locks' table).
    if (!pause()) {
      const std::string other = OtherTableHeld(helper, where);
      if (other.empty()) com::Raise(db::kErrLockWait, "UpdateCasesPastHeld", kCaseTableHeld);
      com::Raise(db::kErrLockWait, db::HeldLockSource({other, true}),
                 "another database session holds the table " + other);
    }
    if (const auto all = UpdateUnlessHeld(helper, update + where)) {
      rows.written = *all;
      return rows;
    }
  }
  const auto tryOne = [&](const std::string& id) {
    const std::string one = "ID = " + helper.getValueFor(com::Variant(id), korm::dal::DbTGuid) + " AND (" + where + ")";
    std::optional<com::ComError> held;
    const auto written = UpdateUnlessHeld(helper, update + one, &held);
    if (!written) {
      if (held) NoteHeldWrite(helper, id, *held, where);
      else NoteRowHeld(id);
      return false;
    }
    NoteRowWritten(id);
    rows.written += *written;
    return true;
  };
  // Every free row first; then one wait for the held ones together.
  for (const std::string& id : ids)
    if (!tryOne(id)) rows.held.push_back(id);
  while (!rows.held.empty() && pause()) std::erase_if(rows.held, tryOne);
  return rows;
}

bool LockCaseRow(korm::dal::clsDBHelper& helper, const std::string& id) {
  const std::string sql =
      "SELECT ID FROM CaseInfo WHERE ID = " + helper.getValueFor(com::Variant(id), korm::dal::DbTGuid) + " FOR UPDATE";
  const int32_t seconds = HeldRowWaitSeconds();
  // Where no wait is bounded (SQLite locks the whole file) no row is locked.
  if (helper.Database()->getLockWaitBoundSql(sql, seconds) == sql) return true;
  try {
    korm::dal::RunLockWaitBounded(*helper.Database(), sql, seconds,
                                  [&](const std::string& statement) { helper.executeQuerySql(statement); });
  } catch (const com::ComError& e) {
    // A table held whole is no row of this case: the caller names it.
    const std::optional<db::HeldLock> held = db::ReadHeldLockSource(e.Source());
    if (e.Number() == db::kErrLockWait && !(held && held->wholeTable)) return false;
    throw;
  }
  return true;
}

void NoteRowHeld(const std::string& id) {
  const std::lock_guard lock(g_leftMutex);
  if (std::find(Left().begin(), Left().end(), id) == Left().end()) Left().push_back(id);
}

std::string HeldOtherTable(const com::ComError& cause) {
  const std::optional<db::HeldLock> held = db::ReadHeldLockSource(cause.Source());
  if (!held || IsCaseTable(held->table)) return {};
  return held->table;
}

void NoteHeld(const std::string& id, const com::ComError& cause) {
  if (std::string table = HeldOtherTable(cause); !table.empty()) {
    const std::lock_guard lock(g_leftMutex);
    HeldTables().emplace(id, std::move(table));
  }
  NoteRowHeld(id);
}

void NoteHeldWrite(korm::dal::clsDBHelper& helper, const std::string& id, const com::ComError& cause,
                   const std::string& condition) {
  // The engine's own look tells a table the condition reads held whole:
  // the server's tables in use count the run's own statements too.
  if (std::string table = OtherTableHeld(helper, condition); !table.empty()) {
    NoteRowHeld(id);
    const std::lock_guard lock(g_leftMutex);
    HeldTables()[id] = std::move(table);
    return;
  }
  const std::string named = HeldOtherTable(cause);
  const std::vector<std::string> read = db::StatementTables("SELECT 1 FROM CaseInfo WHERE " + condition);
  if (!named.empty() && std::any_of(read.begin(), read.end(), [&](const std::string& table) {
        return text::FoldCase(table) == text::FoldCase(named);
      })) {
    // Named for the run's own use of it: rows held, not the table.
    NoteRowHeld(id);
    return;
  }
  NoteHeld(id, cause);
}

std::string HeldTableOf(const std::string& id) {
  const std::lock_guard lock(g_leftMutex);
  const auto it = HeldTables().find(id);
  return it == HeldTables().end() ? std::string() : it->second;
}

void NoteRowWritten(const std::string& id) {
  const std::lock_guard lock(g_leftMutex);
  std::erase(Left(), id);
  HeldTables().erase(id);
}

std::vector<std::string> RowsLeftHeld() {
  const std::lock_guard lock(g_leftMutex);
  return Left();
}

bool RowLeftHeld(const std::string& id) {
  const std::lock_guard lock(g_leftMutex);
  return std::find(Left().begin(), Left().end(), id) != Left().end();
}

void ForgetRowsHeld() {
  const std::lock_guard lock(g_leftMutex);
  Left().clear();
  HeldTables().clear();
}

}  // namespace brivo
