#pragma once
// A program folder of the updater in a temp directory, with its log read
// back, and a listener that records the archive wrapper's events.

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "updater/tk_unrar.h"

namespace updatertest {

class ProgramFolderScope {
 public:
  ProgramFolderScope();
  ~ProgramFolderScope();
  ProgramFolderScope(const ProgramFolderScope&) = delete;
  ProgramFolderScope& operator=(const ProgramFolderScope&) = delete;

  const testsupport::TempDir& dir() const { return dir_; }
  std::string operator/(std::string_view name) const { return dir_ / name; }
  // Today's "Tarnex" log entries without their time stamps.
  std::vector<std::string> LogMessages() const;

 private:
  testsupport::TempDir dir_;
};

struct RecordingListener : tarnex::CTKUnrarEvents {
  std::vector<std::string> events;
  std::string passwordAnswer;
  void OpenError(int32_t no, const std::string& msg, const std::string& file) override;
  void ProcessError(int32_t no, const std::string& msg, const std::string& file) override;
  void CommentError(int32_t no, const std::string& msg, const std::string& file) override;
  // Records the comment up to its NUL and the buffer's size.
  void CommentFound(const std::string& file, const std::string& comment) override;
  void ProcessingFile(const std::string& name, double size, com::Date, int16_t major, int16_t minor, int32_t method,
                      int32_t attributes) override;
  void MissingPassword(std::string& answer) override;
  void Progress(double size, double done) override;
};

}  // namespace updatertest
