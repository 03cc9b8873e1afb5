#pragma once
// A file that takes another's place: made under a new name in the same
// folder (check_protocol.h's RewriteName) (created there, never a name a link or another's file holds),
// written, flushed to disk and only then renamed over the target. Until
// then the target stays as it was; an uncommitted file goes.

#include <string>

namespace brivo::check {

class ReplacingFile {
 public:
  // Raises std::system_error when no new file can be made.
  explicit ReplacingFile(std::string target);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  int Fd() const { return fd_; }
  const std::string& Path() const { return path_; }
  // Flushes the file to disk and renames it over the target; raises
  // std::system_error.
  void Commit();

 private:
  std::string target_;
  std::string path_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace brivo::check
