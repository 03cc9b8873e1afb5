#pragma once
// A file of a case that the engine could not write because its file system
// takes no write (a full disk, a read-only mount) is noted for the process:
// the host of a run hands out no further case once one came, since each
// would meet the same file system.

#include <cstdint>
#include <string>

namespace brivo::runtime {

// Notes one such write, in the words the case was given; from any thread.
void NoteFileSystemFault(const std::string& words);

// The faults noted in this process so far, and the words of the last one.
struct FileSystemFaults {
  uint64_t count = 0;
  std::string last;
};
FileSystemFaults NotedFileSystemFaults();

}  // namespace brivo::runtime
