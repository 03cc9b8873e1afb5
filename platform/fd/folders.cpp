#include "platform/fd/folders.h"

#include <sys/stat.h>

#include <cerrno>

namespace plat {
namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

FolderResult MakeFolders(const std::string& folder, mode_t mode) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty() || IsFolder(path)) return {};
  // The nearest folder above that exists, then each level below it in turn.
  const std::size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    FolderResult above = MakeFolders(path.substr(0, slash), mode);
    if (above.error != 0) return above;
  }
  if (::mkdir(path.c_str(), mode) == 0) return {};
  const int error = errno;
  if (IsFolder(path)) return {};  // another writer made it meanwhile
  return {error, path};
}

}  // namespace plat
