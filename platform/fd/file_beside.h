#pragma once
// The one way a file is kept: written beside its target under a name of its
// own, then moved to the target. The new file is made exclusively (never an
// item that stood at that name, never through a link) and written whole,
// synced and closed first, so no reader sees it half written, two writers
// never share one, and a write that fails (a full disk, a file size limit,
// an I/O error) leaves nothing at the target and an earlier file there as it
// was. Removed unless moved.

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/fd/unique_fd.h"

namespace plat {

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
  // Writes bytes after those written so far.
  int32_t Add(std::string_view bytes);
  // Syncs and closes the file: it is whole.
  int32_t Close();
  // Writes all of bytes, syncs and closes the file.
  int32_t Write(std::string_view bytes);
  // Takes the target's place (closing the file first when still open);
  // EEXIST where a held file (held_files.h) stands there.
  int32_t MoveOver();
  // Takes the target's place only where there is no target; taken is false
  // when one was there (the new file is then dropped).
  int32_t MoveIfMissing(bool& taken);

  const std::string& path() const { return path_; }
  int32_t error() const { return error_; }
  // The open file, for a writer that places its bytes itself (at offsets);
  // -1 once closed or when it could not be made.
  int descriptor() const { return fd_.get(); }

 private:
  void SyncFolder() const;

  std::string target_;
  std::string path_;
  UniqueFd fd_;
  int32_t error_ = 0;
  bool moved_ = false;
};

// bytes kept at target through a FileBeside: 0 or the errno that stopped it.
int32_t WriteFileBeside(const std::string& target, std::string_view bytes, mode_t mode = 0666);
inline int32_t WriteFileBeside(const std::string& target, std::span<const uint8_t> bytes, mode_t mode = 0666) {
  return WriteFileBeside(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), mode);
}

// A copy of the regular file source (a link to one followed) kept at target
// through a FileBeside, with the source's permissions less the umask; with
// replace false an existing target stays and EEXIST is returned. 0 or the
// errno that stopped it.
int32_t CopyFileBeside(const std::string& source, const std::string& target, bool replace = true);

}  // namespace plat
