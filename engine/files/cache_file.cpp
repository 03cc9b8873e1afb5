#include "engine/files/cache_file.h"

#include <sys/stat.h>

#include <mutex>
#include <utility>

#include "bll/enums.h"
#include "common/date_time.h"
#include "platform/com/date.h"
#include "common/file_entry.h"
#include "common/file_system.h"

namespace brivo {
namespace {

// The day number of a date, its time of day dropped.
int64_t DayNumber(com::Date date) {
  const com::DateParts parts = com::SplitDate(date);
  return static_cast<int64_t>(com::MakeDate(com::DateParts{parts.year, parts.month, parts.day}).days);
}

// Midnights between two local dates; negative when `to` lies before `from`.
int64_t CalendarDays(com::Date from, com::Date to) { return DayNumber(to) - DayNumber(from); }

}  // namespace

bool IsCacheAgeFresh(com::Date created, com::Date modified, com::Date now, int32_t cacheDays) {
  return CalendarDays(created, now) < cacheDays || CalendarDays(modified, now) < cacheDays;
}

bool IsKeptFileAtName(const std::string& file) {
  struct stat st {};
  return ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsCacheFileValid(const DownloadSettings& settings, int32_t requestedWork, const std::string& strFile) {
  if ((requestedWork & wtDisableCache) != 0) return false;
  if (!IsKeptFileAtName(strFile)) return false;
  const korm::clsFileSystem fs;
  if (settings.g_lngDFCacheDays <= 0) return true;
  const auto entry = fs.GetFile(strFile);
  if (!entry) return false;
  return IsCacheAgeFresh(entry->DateCreated(), entry->DateLastModified(), korm::Now(), settings.g_lngDFCacheDays);
}

namespace {

std::mutex& CheckGuard() {
  static std::mutex guard;
  return guard;
}

CachedFileCheck& ProcessCheck() {
  static CachedFileCheck check;
  return check;
}

}  // namespace

void SetCachedFileCheck(CachedFileCheck check) {
  const std::lock_guard lock(CheckGuard());
  ProcessCheck() = std::move(check);
}

CachedFileCheck ProcessCachedFileCheck() {
  const std::lock_guard lock(CheckGuard());
  return ProcessCheck();
}

bool IsCachedFileWhole(const DownloadSettings& settings, int32_t requestedWork, const std::string& strFile,
                       const CachedFileCheck& check) {
  return IsCacheFileValid(settings, requestedWork, strFile) && check && check(strFile);
}

}  // namespace brivo
