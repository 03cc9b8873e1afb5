#pragma once
// A downloaded PDF cut after its last end-of-file marker, in place: the
// very file that was read (same device and inode, still its length and its
// modification and change times, a regular file, never one a link names,
// nor one of more than one name, each of which the cut would shorten), so
// that nothing written there meanwhile is lost or claimed unchecked; the
// bytes kept are the site's own.

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>

namespace brivo::check {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  timespec changed{};
};

// The identity of the file at path, taken before it is read; false when
// there is none.
bool Identify(const std::string& path, FileIdentity& identity);

// Cuts the file read (readSize bytes) to its first keep bytes. True when it
// holds keep bytes now (also when another check cut it first); false, and
// nothing changed, when the path is a link, no longer holds that file, the
// file was written or has another name since, or the system refuses the
// cut: `why` then says which.
bool CutTail(const std::string& path, const FileIdentity& read, uint64_t readSize, uint64_t keep,
             std::string* why = nullptr);

}  // namespace brivo::check
