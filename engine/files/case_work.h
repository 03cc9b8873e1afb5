#pragma once
// What the case-file procedures need of the adapter thread besides the
// files: the work bookkeeping of the current case, its localized texts, the
// status report to the controller and the thread's HTTP fetches. The adapter
// runtime implements it over its per-thread state; tests give a fake.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/files/cache_file.h"
#include "platform/com/dictionary.h"

namespace brivo {

class CaseWork {
 public:
  virtual ~CaseWork() = default;

  // The requested work bits of the current work (g_lngWorkType).
  virtual int32_t RequestedWork() const = 0;
  virtual bool IsWorkRequested(int32_t bits) const = 0;
  virtual bool IsWorkDone(int32_t bit) const = 0;
  virtual void SetWorkDone(int32_t bits) = 0;
  // Appends the work name, ":", the text and CRLF to the case's ErrInfo.
  virtual void AddErrInfo(int32_t bit, const std::string& text) = 0;
  virtual std::string GetWorkName(int32_t bit) const = 0;
  // The localized text of a message key ("Err_Download", ...).
  virtual std::string Text(const std::string& key) const = 0;
  // Records that file, kept for the case, could not be written, by the
  // system's cause (an errno), under bit.
  virtual void FileNotWritten(int32_t bit, const std::string& file, int32_t cause) = 0;
  // A status report for the current case; False when the work was paused or
  // stopped meanwhile (or the report failed).
  virtual bool ReportStatus(const std::string& status) = 0;

  // The body of the thread's last HTTP response, where it lies: its codings
  // undone where it was received.
  virtual std::span<const uint8_t> ResponseBody() const = 0;
  // Fetches strUrl into strFile, recording failures under lngCurWork.
  // The check a file found on disk must pass, as a fresh download does.
  virtual CachedFileCheck CachedFileChecker() const = 0;
  virtual bool GetPageData(int32_t lngCurWork, const std::string& strUrl, const std::string& strFile,
                           const std::string& strMethod, const std::string& strPostData,
                           const com::Dictionary* reqDic) = 0;
};

}  // namespace brivo
