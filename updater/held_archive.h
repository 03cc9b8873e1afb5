#pragma once
// The update archive held as it was checked: its folder opened once (links
// on the way followed only when no other user can point them elsewhere)
// and the file opened in it without following a link. It is read through the file
// held and deleted in the folder held only while its name still holds that
// file, so no rename meanwhile turns either to another file.

#include <sys/stat.h>

#include <optional>
#include <string>

#include "common/file_handle.h"
#include "updater/invoking_user.h"

namespace tarnex {

class HeldArchive {
 public:
  // Opens `path`; Refusal() says why it may not be used when it may not:
  // no regular file (then never opened), or one another user can change
  // (its size too: a file cut short under the mapping would end the
  // updater).
  //
  // For a user who asked through sudo or pkexec (`asker`) the archive is
  // the user's to name: it is opened, and later deleted, with that user's
  // identity alone, and read through a private copy made in the folder
  // open at `copyIn`, so the user may own and change it. Whatever keeps
  // that user from it (a missing name, a folder or file the user may not
  // read) is refused in the same words.
  explicit HeldArchive(const std::string& path, const std::optional<InvokingUser>& asker = std::nullopt,
                       int copyIn = -1);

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
  std::optional<InvokingUser> asker_;
  std::string name_;
  struct stat st_ {};
  std::string refusal_;
};

// Why a user who asked cannot have the archive, in the one form every
// such refusal takes.
std::string NotReadableBy(const InvokingUser& user);

}  // namespace tarnex
