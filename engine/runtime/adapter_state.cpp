#include "engine/runtime/adapter_state.h"

#include "bll/bll_state.h"

namespace brivo {

namespace {

std::unique_ptr<AdapterState>& Slot() {
  // The business rules' and data access's thread states come first, so they
  // end after this one, which may hold the thread's last clsDalMain.
  ThreadBllState();
  thread_local std::unique_ptr<AdapterState> state;
  return state;
}

}  // namespace

AdapterState& ThreadAdapterState() {
  auto& slot = Slot();
  if (!slot) slot = std::make_unique<AdapterState>();
  return *slot;
}

void ResetThreadAdapterState() { Slot() = std::make_unique<AdapterState>(); }

}  // namespace brivo
