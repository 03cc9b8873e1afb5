/*
 * Keeps one process-wide gate behind a mutex; each query copies the pointer under the lock and
 * calls the gate after releasing it, so a slow answer holds up neither SetCaseWriteGate nor other
 * callers.
 */
#include "engine/runtime/case_write_gate.h"

#include <mutex>

namespace brivo {
namespace {

std::mutex g_gateMutex;
std::shared_ptr<CaseWriteGate> g_gate;

}  // namespace

void SetCaseWriteGate(std::shared_ptr<CaseWriteGate> gate) {
  const std::lock_guard lock(g_gateMutex);
  g_gate = std::move(gate);
}

bool CaseWritesAllowed() {
  // The copy keeps the gate alive should SetCaseWriteGate replace it during the call.
  std::shared_ptr<CaseWriteGate> gate;
  {
    const std::lock_guard lock(g_gateMutex);
    gate = g_gate;
  }
  return !gate || gate->MayWrite();
}

std::string CaseRowCondition(korm::dal::CRelationalDatabase* database) {
  std::shared_ptr<CaseWriteGate> gate;
  {
    const std::lock_guard lock(g_gateMutex);
    gate = g_gate;
  }
  return gate && database ? gate->RowCondition(*database) : std::string();
}

bool CaseWritesUnquestioned() {
  std::shared_ptr<CaseWriteGate> gate;
  {
    const std::lock_guard lock(g_gateMutex);
    gate = g_gate;
  }
  return !gate || !gate->InQuestion();
}

}  // namespace brivo
