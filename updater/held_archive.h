#pragma once
// The update archive held as it was checked: its folder opened once (links
// on the way followed only when no other user can point them elsewhere)
// and the file opened in it without following a link. It is read through the file
// held and deleted in the folder held only while its name still holds that
// file, so no rename meanwhile turns either to another file.

#include <sys/stat.h>

#include <string>

#include "common/file_handle.h"

namespace tarnex {

class HeldArchive {
 public:
  // Opens `path`; Refusal() says why it may not be used when it may not:
  // no regular file (then never opened), or one another user can change
  // (its size too: a file cut short under the mapping would end the
  // updater).
  explicit HeldArchive(const std::string& path);

  const std::string& Refusal() const { return refusal_; }
  int File() const { return file_.get(); }
  // The folder the archive was opened in (-1 when it was not reached).
  int Folder() const { return folder_.get(); }

  enum class Deleted { kDeleted, kGone, kReplaced, kFailed };
  // Deletes the name when it still holds the file read; errno on kFailed.
  Deleted Delete() const;

 private:
  korm::FileHandle folder_;
  korm::FileHandle file_;
  std::string name_;
  struct stat st_ {};
  std::string refusal_;
};

}  // namespace tarnex
