#pragma once
// Whether a file already on disk may stand in for a new download.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/files/download_settings.h"
#include "platform/com/date.h"

namespace brivo {

// Fresh when the file was created or last modified fewer than cacheDays
// calendar days (midnights passed) before now; all dates local.
bool IsCacheAgeFresh(com::Date created, com::Date modified, com::Date now, int32_t cacheDays);

// Whether a regular file stands at the name itself. A kept file is one: a
// link found in its place (to a whole file or a damaged one, inside the
// case folder or out), a folder or a FIFO is no file of the case, and is
// fetched or made anew in its place, its target left as it is.
bool IsKeptFileAtName(const std::string& file);

// False when the requested work bits hold wtDisableCache or no regular
// file stands at the name (IsKeptFileAtName); with a cache age of 0 or
// less, True; else True when it is fresh by IsCacheAgeFresh against the
// process clock.
bool IsCacheFileValid(const DownloadSettings& settings, int32_t requestedWork, const std::string& strFile);

// Whether a file found on disk passes the check a fresh download gets.
using CachedFileCheck = std::function<bool(const std::string& file)>;

// The check of the process, set where the adapter frame is loaded; each
// thread's state starts with it. Empty until set.
void SetCachedFileCheck(CachedFileCheck check);
CachedFileCheck ProcessCachedFileCheck();

// A file on disk stands in for a download only when IsCacheFileValid holds
// and it passes check: a file cut by a full disk or damaged on disk is
// fetched again. Without a check nothing on disk counts.
bool IsCachedFileWhole(const DownloadSettings& settings, int32_t requestedWork, const std::string& strFile,
                       const CachedFileCheck& check);

}  // namespace brivo
