/*
 * Keeps a process-wide fault count and the latest words under one mutex; readers get a copy taken
 * under that lock.
 */
#include "engine/runtime/file_system_faults.h"

#include <mutex>

namespace brivo::runtime {
namespace {

std::mutex g_mutex;
FileSystemFaults g_faults;

}  // namespace

void NoteFileSystemFault(const std::string& words) {
  const std::lock_guard lock(g_mutex);
  ++g_faults.count;
  g_faults.last = words;
}

FileSystemFaults NotedFileSystemFaults() {
  const std::lock_guard lock(g_mutex);
  return g_faults;
}

}  // namespace brivo::runtime
