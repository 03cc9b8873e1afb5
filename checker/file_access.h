#pragma once
// The file checked, opened and locked without waiting on anyone: a FIFO or
// any other file that is no regular file is refused at once, never waited
// on for a writer, and a lock another process holds is tried again for a
// short while and then named as the cause.

#include <chrono>
#include <string>

#include "platform/fd/unique_fd.h"

namespace brivo::check {

// How long a lock another process holds is waited for, on the process clock.
inline constexpr std::chrono::milliseconds kLockBound{2000};

// The regular file at path opened with flags (O_RDONLY or O_WRONLY, and
// O_NOFOLLOW where a link must not be followed); invalid, and why set,
// when it will not open at once or is no regular file (noFile, when given,
// then says whether the path held none: nothing, a FIFO, a folder). The
// descriptor blocks as usual once open.
plat::UniqueFd OpenRegular(const std::string& path, int flags, std::string& why, bool* noFile = nullptr);

// Takes the flock of operation (LOCK_SH or LOCK_EX) on fd, trying again
// within kLockBound while another holds it; false, and why set, when it
// was not had. A file system without such locks is taken as locked.
bool LockWithin(int fd, int operation, std::string& why);

}  // namespace brivo::check
