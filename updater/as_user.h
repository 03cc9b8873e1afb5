#pragma once
// Steps root takes for the user who asked through sudo or pkexec, done with
// that user's identity alone: a child process that has given up root for
// the user's uid, gid and groups, so the kernel judges every folder on the
// way and the file itself as it would for the user, and nothing the user
// could not reach is opened, named or told apart.

#include <sys/stat.h>

#include <string>

#include "common/file_handle.h"
#include "updater/invoking_user.h"

namespace tarnex {

struct OpenedAsUser {
  // The folder the name was looked up in (O_PATH) and the file opened for
  // reading; both invalid unless `error` is 0.
  korm::FileHandle folder;
  korm::FileHandle file;
  // 0; ELOOP: a link at the name, EINVAL: no regular file (either never
  // opened); or the system's reason, which tells the user nothing the user
  // could not learn alone.
  int error = 0;
};

// Opens the regular file at `path` for reading as `user` would, never
// through a link at its own name and never opening a device or FIFO.
OpenedAsUser OpenAsUser(const InvokingUser& user, const std::string& path);

// Deletes `name` of the folder `folder` as `user` would (write and search on
// the folder, the sticky rule), only while the name still holds the file
// `was` describes. 0 deleted; ENOENT gone; ESTALE another file holds the
// name; else the system's reason.
int DeleteAsUser(const InvokingUser& user, int folder, const std::string& name, const struct stat& was);

}  // namespace tarnex
