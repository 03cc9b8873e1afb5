#pragma once
// A downloaded PDF cut after its last end-of-file marker, in place: the
// very file that was read (same device and inode, still its length and its
// modification and change times, a regular file, never one a link names,
// nor one of more than one name, each of which the cut would shorten), so
// that nothing written there meanwhile is lost or claimed unchecked; the
// bytes kept are the site's own.

#include <cstdint>
#include <string>

#include "checker/file_identity.h"

namespace brivo::check {

// Cuts the file read (readSize bytes) to its first keep bytes. True when it
// holds keep bytes now (also when another check cut it first), and then
// cut, when given, takes the identity of the file as it is now; false, and
// nothing changed, when the path is a link, no longer holds that file, the
// file was written or has another name since, or the system refuses the
// cut: `why` then says which.
bool CutTail(const std::string& path, const FileIdentity& read, uint64_t readSize, uint64_t keep,
             std::string* why = nullptr, FileIdentity* cut = nullptr);

}  // namespace brivo::check
