#pragma once
// What a run that may lose its hold on the database puts in front of the
// engine's writes to case rows: every case save (the worker's final save,
// the controller's state saves, a failure record) asks it first, on
// whichever engine thread it runs, and writes nothing once it says no.
// Without a gate every write goes ahead.

#include <memory>
#include <string>

namespace korm::dal {
class CRelationalDatabase;
}

namespace brivo {

class CaseWriteGate {
 public:
  virtual ~CaseWriteGate() = default;
  // False once the run may write no case row any more; called from any
  // engine thread.
  virtual bool MayWrite() = 0;
  // True while an answer of MayWrite would wait for the server, or is no;
  // never waits.
  virtual bool InQuestion() { return false; }
  // The condition, on a CaseInfo row's ID column, that a statement writing
  // case rows on database carries, so that the write itself lands only
  // while the run still holds its lock (a check and a write apart leave a
  // window); empty where the database needs none. Called right after
  // MayWrite said yes; waits at most for a check under way.
  virtual std::string RowCondition(korm::dal::CRelationalDatabase& /*database*/) { return {}; }
};

// The gate of the process's run; null takes it away.
void SetCaseWriteGate(std::shared_ptr<CaseWriteGate> gate);

// True when no gate is set or the gate lets the write go.
bool CaseWritesAllowed();

// The gate's RowCondition for database; empty without a gate or a database.
std::string CaseRowCondition(korm::dal::CRelationalDatabase* database);

// False while the gate's answer is in question (a check waits for the
// server) or no; true when no gate is set. Never waits: for the last steps
// of a run that must end at once.
bool CaseWritesUnquestioned();

}  // namespace brivo
