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
  // True while an answer of MayWrite would wait for the server, or is no;
  // never waits.
  virtual bool InQuestion() { return false; }
};

// The gate of the process's run; null takes it away.
void SetCaseWriteGate(std::shared_ptr<CaseWriteGate> gate);

// True when no gate is set or the gate lets the write go.
bool CaseWritesAllowed();

// False while the gate's answer is in question (a check waits for the
// server) or no; true when no gate is set. Never waits: for the last steps
// of a run that must end at once.
bool CaseWritesUnquestioned();

}  // namespace brivo
