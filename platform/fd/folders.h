#pragma once
// A folder made with the folders above it that are missing.

#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace plat {

struct FolderResult {
  int32_t error = 0;   // 0, or the errno of the mkdir that failed
  std::string where;   // the folder that could not be made
  // Something other than a folder stands at where.
  bool FileInTheWay() const { return error == EEXIST || error == ENOTDIR; }
};

// Makes folder (a trailing "/" allowed) and every missing folder above it,
// each with mode less the umask; those that exist are left as they are.
FolderResult MakeFolders(const std::string& folder, mode_t mode = 0777);

}  // namespace plat
