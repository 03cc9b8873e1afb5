#include "updater/kept_modes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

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

}  // namespace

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
