#pragma once
// A file written beside its target under a name of its own, then moved to
// the target: made exclusively (never an item that stood at that name, never
// through a link) and written whole and synced first, so no reader sees it
// half written and two writers never share one. Removed unless moved.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "common/file_handle.h"

namespace brivo::host {

class FileBeside {
 public:
  // mode: the new file's permissions, less the umask.
  FileBeside(std::string target, mode_t mode);
  ~FileBeside();
  FileBeside(const FileBeside&) = delete;
  FileBeside& operator=(const FileBeside&) = delete;

  // Each returns 0 or the errno of the step that failed; after a failure
  // the later steps do nothing and return it again.
  // Sets the permissions exactly, whatever the umask.
  int32_t SetMode(mode_t mode);
  // Writes all of bytes, syncs and closes the file.
  int32_t Write(std::string_view bytes);
  // Takes the target's place.
  int32_t MoveOver();
  // Takes the target's place only where there is no target; taken is false
  // when one was there (the new file is then dropped).
  int32_t MoveIfMissing(bool& taken);

  const std::string& path() const { return path_; }

 private:
  void SyncFolder() const;

  std::string target_;
  std::string path_;
  korm::FileHandle fd_;
  int32_t error_ = 0;
  bool moved_ = false;
};

}  // namespace brivo::host
