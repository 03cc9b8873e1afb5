#pragma once
// The rule trusted tools apply to the folders they work in: the updater
// works only where no user but the one it runs as (and root) can change
// anything, so no name it uses can be changed under it by someone else.

#include <sys/stat.h>

#include <string>

#include "common/file_handle.h"

namespace tarnex {

struct TrustedFolder {
  // The folder, opened by walking the path as given down from "/"; all
  // that follows works through it and never looks the path up again.
  korm::FileHandle fd;
  // When not opened: the folder at fault and why, for the log.
  std::string refusal;
  // When not opened because a folder on the way is not there (or no folder).
  bool missing = false;
};

// Opens the folder when it is owned by the user the updater runs as and no
// one else can write it, nor any folder above it (a root-owned folder with
// the sticky bit, such as /tmp, aside). A link on the way (such as /home
// leading elsewhere) is followed only when it is ours or root's and its
// folder passes as one above; the folders it leads through are judged too.
TrustedFolder OpenTrustedFolder(const std::string& path);

// Opens the folder walked as above, judging only the links on the way and
// the folders holding them: for a folder where the updater reads a file it
// judges itself and deletes it only as that file.
TrustedFolder OpenFolderThroughTrustedLinks(const std::string& path);

// "<what> "<path>" is not trusted: <the folder at fault and why>: nothing
// is applied".
std::string RefusalLine(const std::string& what, const std::string& path, const std::string& why);

// Says on standard error why the program folder is refused: a folder
// another user can change gets no log of ours.
void SayProgramFolderRefused(const std::string& folder, const std::string& refusal);

// Why an existing item in a trusted folder, open at `fd` (O_PATH will do)
// with `st` its fstat, may not be touched: owned by a user other than the
// updater's or root, a folder others can write, or an item an ACL lets
// others write. Empty when it may.
std::string ItemRefusal(int fd, const struct stat& st);

// Why a program file open at `fd` may not be started: no regular file,
// owned by a user other than the updater's or root, or writable by others
// (by its mode or its ACL). Empty when it may.
std::string ProgramRefusal(int fd, const struct stat& st);

}  // namespace tarnex
