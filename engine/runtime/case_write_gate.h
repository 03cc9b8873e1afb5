#pragma once
// What a run that may lose its hold on the database puts in front of the
// engine's writes to case rows: every case save (the worker's final save,
// the controller's state saves, a failure record) asks it first, on
// whichever engine thread it runs, and writes nothing once it says no.
// Without a gate every write goes ahead.

#include <memory>

namespace brivo {

class CaseWriteGate {
 public:
  virtual ~CaseWriteGate() = default;
  // False once the run may write no case row any more; called from any
  // engine thread.
  virtual bool MayWrite() = 0;
};

// The gate of the process's run; null takes it away.
void SetCaseWriteGate(std::shared_ptr<CaseWriteGate> gate);

// True when no gate is set or the gate lets the write go.
bool CaseWritesAllowed();

}  // namespace brivo
