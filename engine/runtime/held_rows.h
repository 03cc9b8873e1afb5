#pragma once
// Writes to case rows at the end of a run (a pause) while a database tool
// may hold some of them (SELECT ... FOR UPDATE in an open transaction): a
// held row is a wait for a lock, not a server that froze, and the rows
// nobody holds are written whatever the held ones do.

#include <cstdint>
#include <string>
#include <vector>

#include "dal/helper/db_helper.h"

namespace brivo {

// How long one statement waits for a row another session holds: well below
// the wait after which a stop takes a silent server for frozen.
inline constexpr int32_t kRowWaitSeconds = 1;

struct RowsWritten {
  int32_t written = 0;
  // IDs of the rows another session's lock kept, in the database's order.
  std::vector<std::string> held;
};

// UPDATE CaseInfo SET set WHERE where, each wait for a held row bounded.
// When the one statement meets a held row, the rows are written one by one
// (by ID, where still asked), so every row that is free is written. Raises
// on any other failure.
RowsWritten UpdateCasesPastHeld(korm::dal::clsDBHelper& helper, const std::string& set, const std::string& where);

}  // namespace brivo
