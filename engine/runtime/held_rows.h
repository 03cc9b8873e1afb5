#pragma once
// Writes to case rows while a database tool may hold some of them (SELECT
// ... FOR UPDATE in an open transaction): a held row is a wait for a lock,
// not a server that froze, and it holds back its own case only. Every
// write of a case row waits for a held one the one short wait below at
// most (the start and the pause of many cases: every free row is written
// at once, the held ones then share that wait, however many they are), so
// no such wait ever looks like a silent server, and a stop ends within it.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "dal/helper/db_helper.h"
#include "platform/com/error.h"

namespace brivo {

// The one wait, by the process clock, for all the rows a write found held:
// well below the wait after which a stop takes a silent server for frozen.
inline constexpr std::chrono::milliseconds kHeldRowsWait{1000};
// How often a held row is tried again within that wait.
inline constexpr std::chrono::milliseconds kHeldRowRetry{100};

// That wait in whole seconds, as a server bounds its own lock waits.
int32_t HeldRowWaitSeconds();

struct RowsWritten {
  int32_t written = 0;
  // IDs of the rows another session's lock kept, in the database's order.
  std::vector<std::string> held;
};

// Why a write could not even tell which rows it met: the case table itself
// is held (LOCK TABLES ... WRITE, an ALTER TABLE waiting for it).
inline constexpr char kCaseTableHeld[] = "another database session holds the case table";

// UPDATE CaseInfo SET set WHERE where. When the one statement meets a held
// row, the rows are written one by one (by ID, where still asked), none
// waiting for its lock, and those held are tried again until they are
// written or the one wait has passed. A table held so that its rows cannot
// be read either raises db::kErrLockWait once that wait has passed; any
// other failure is raised as it is.
RowsWritten UpdateCasesPastHeld(korm::dal::clsDBHelper& helper, const std::string& set, const std::string& where);

// Locks case id's row for the transaction under way on helper's session
// (a delete that follows waits for nothing), waiting for another session's
// lock on it the one wait at most; false when another session holds it
// still. The table held whole raises db::kErrLockWait naming it. A dialect
// without a bound on that wait takes no lock here.
bool LockCaseRow(korm::dal::clsDBHelper& helper, const std::string& id);

// Notes case id as one whose row a write found held and left; and as one
// written since.
void NoteRowHeld(const std::string& id);
void NoteRowWritten(const std::string& id);
// Notes case id as held by the lock cause (a db::kErrLockWait) met: its
// row, or the table it names when that is another than the case table.
void NoteHeld(const std::string& id, const com::ComError& cause);
// The same for a write of case id whose WHERE clause was condition: a lock
// wait that names the case table may be one for another table the
// condition reads (the run's lock condition reads the locks' table), which
// a look at that table that waits for nothing tells; it is then noted as
// that table's.
void NoteHeldWrite(korm::dal::clsDBHelper& helper, const std::string& id, const com::ComError& cause,
                   const std::string& condition);
// That other table for a case noted held; empty for its own row.
std::string HeldTableOf(const std::string& id);
// The table a lock wait names when it is another than the case table.
std::string HeldOtherTable(const com::ComError& cause);

// The IDs of the case rows the writes of this run found held and have not
// written since, in the order found: what a run that ends now leaves as it
// was. From any thread.
std::vector<std::string> RowsLeftHeld();
// Whether case id is one of them.
bool RowLeftHeld(const std::string& id);
// A new run: none is noted.
void ForgetRowsHeld();

}  // namespace brivo
