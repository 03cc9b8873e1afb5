#include "engine/runtime/listed_case_holds.h"

#include <mutex>
#include <utility>

namespace brivo {
namespace {

std::mutex g_holdsMutex;
ListedCaseHolds g_holds;

}  // namespace

void SetListedCaseHolds(ListedCaseHolds holds) {
  const std::lock_guard lock(g_holdsMutex);
  g_holds = std::move(holds);
}

ListedCaseHolds CurrentListedCaseHolds() {
  const std::lock_guard lock(g_holdsMutex);
  return g_holds;
}

}  // namespace brivo
