#include "updater/rar_entry_type.h"

#include <sys/stat.h>

namespace tarnex {

namespace {
constexpr uint32_t kDosDirectory = 0x10;
}  // namespace

bool EntryTypeFitsMode(const RarFileFacts& file, bool rar4) {
  if (file.redirection) return true;
  if (!file.unixMode) return file.directory == ((file.attributes & kDosDirectory) != 0);
  const uint32_t type = file.attributes & S_IFMT;
  if (file.directory) return type == S_IFDIR;
  // A mode without type bits is taken for a file.
  return type == S_IFREG || type == 0 || (rar4 && type == S_IFLNK);
}

}  // namespace tarnex
