#pragma once
// A file is looked at before it is opened: a device or FIFO at its name is
// never opened, since opening one can act (a watchdog starts, a FIFO waits
// for a writer).

#include <sys/stat.h>

#include "common/file_handle.h"

namespace tarnex {

// Opens for reading the file that `held` (an O_PATH descriptor) holds, once
// its fstat (`st`) shows a regular file; through the descriptor itself, so
// no other file put at its name meanwhile is opened. Invalid, with errno
// set, otherwise (EINVAL: no regular file).
korm::FileHandle OpenRegularForReading(int held, const struct stat& st);

}  // namespace tarnex
