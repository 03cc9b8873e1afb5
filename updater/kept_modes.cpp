#include "updater/kept_modes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/file_handle.h"
#include "common/tree_at.h"

namespace tarnex {
namespace {

// The folder that holds the last part of `relative` below `top`, each
// folder on the way opened within the one above, never through a link;
// `leaf` receives the last part. Invalid when a folder is missing.
korm::FileHandle FolderOf(int top, const std::string& relative, std::string& leaf) {
  korm::FileHandle folder(::fcntl(top, F_DUPFD_CLOEXEC, 0));
  size_t start = 0;
  for (size_t slash = relative.find('/'); folder.valid() && slash != std::string::npos;
       slash = relative.find('/', start)) {
    folder = korm::OpenFolderAt(folder.get(), relative.substr(start, slash - start));
    start = slash + 1;
  }
  leaf = relative.substr(start);
  return folder;
}

// Gives the file `name` of `unpacked` the owner and group of the regular
// file of that name in `client`, when there is one.
int32_t KeepOwner(int unpacked, int client, const std::string& name) {
  struct stat old {}, made {};
  if (::fstatat(client, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode)) return 0;
  const korm::FileHandle file(::openat(unpacked, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid() || ::fstat(file.get(), &made) != 0) return errno;
  if (made.st_uid == old.st_uid && made.st_gid == old.st_gid) return 0;
  if (::fchown(file.get(), old.st_uid, old.st_gid) == 0) return 0;
  if (errno != EPERM || ::geteuid() == 0) return errno;
  // Not root: the owner stays ours; the group is kept when we may give it.
  if (::fchown(file.get(), static_cast<uid_t>(-1), old.st_gid) != 0 && errno != EPERM) return errno;
  return 0;
}

int32_t KeepOwnersBelow(int unpacked, int client, const std::string& at, std::string& failedAt) {
  std::vector<std::string> names;
  if (const int32_t rc = korm::ListFolderAt(unpacked, names)) {
    failedAt = at;
    return rc;
  }
  for (const std::string& name : names) {
    const std::string path = at.empty() ? name : at + "/" + name;
    struct stat st {};
    if (::fstatat(unpacked, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      failedAt = path;
      return errno;
    }
    int32_t rc = 0;
    if (S_ISREG(st.st_mode)) {
      rc = KeepOwner(unpacked, client, name);
    } else if (S_ISDIR(st.st_mode)) {
      // A folder the client does not have holds only new files.
      const korm::FileHandle into = korm::OpenFolderAt(client, name);
      if (!into.valid()) continue;
      const korm::FileHandle from = korm::OpenFolderAt(unpacked, name);
      if (!from.valid()) rc = errno;
      else if ((rc = KeepOwnersBelow(from.get(), into.get(), path, failedAt)) != 0) return rc;
    }
    if (rc != 0) {
      failedAt = path;
      return rc;
    }
  }
  return 0;
}

}  // namespace

int32_t KeepReplacedOwners(int unpacked, int client, std::string& failedAt) {
  return KeepOwnersBelow(unpacked, client, "", failedAt);
}

int32_t KeepReplacedModes(int unpacked, int client, const std::vector<std::string>& files, std::string& failedAt) {
  for (const std::string& file : files) {
    std::string leaf;
    const korm::FileHandle replaced = FolderOf(client, file, leaf);
    struct stat old {};
    if (!replaced.valid() || ::fstatat(replaced.get(), leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(old.st_mode))
      continue;
    const korm::FileHandle folder = FolderOf(unpacked, file, leaf);
    const korm::FileHandle made(
        folder.valid() ? ::openat(folder.get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1);
    if (!made.valid() || ::fchmod(made.get(), old.st_mode & 0755) != 0) {
      failedAt = file;
      return errno;
    }
  }
  return 0;
}

}  // namespace tarnex
