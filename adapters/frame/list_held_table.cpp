/*
 * Keeps one string per thread, empty until a walk sets it.
 */
#include "adapters/frame/list_held_table.h"

namespace brivo::adapters {

std::string& ListHeldTable() {
  thread_local std::string table;
  return table;
}

}  // namespace brivo::adapters
