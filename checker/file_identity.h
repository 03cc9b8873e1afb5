#pragma once
// Which file a path holds: its device and inode, its length and its
// modification and change times. Taken before a file is read and compared
// after its check, so that a verdict is about the file that stays at the
// path: one renamed over it or written meanwhile was never checked.

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace brivo::check {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  uint64_t size = 0;
  timespec modified{};
  timespec changed{};
};

// The identity of the file at path (a link followed); false when there is
// none.
bool Identify(const std::string& path, FileIdentity& identity);

// The identity of the file open at fd; false when the system will not say.
bool IdentifyOpen(int fd, FileIdentity& identity);

// Whether two identities hold the same modification and change times: a
// file written since (in place, at its length too) has others.
bool SameTimes(const FileIdentity& a, const FileIdentity& b);

// Whether two identities name one file in one state.
bool SameFile(const FileIdentity& a, const FileIdentity& b);

// The identity as one line of text, and read back from one; false for
// text that is no identity.
std::string IdentityText(const FileIdentity& identity);
bool IdentityFromText(std::string_view text, FileIdentity& identity);

// Empty when the path still holds the file of that identity, unchanged;
// else why not.
std::string NotTheFileChecked(const std::string& path, const FileIdentity& checked);

}  // namespace brivo::check
