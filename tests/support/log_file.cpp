/*
 * Finds a project's daily log files by name, sorts them by day and joins their decoded text.
 * ReadRunLog adds the log folder to a base directory, ReadDailyLogs decodes, and DailyLogFiles
 * picks the files.
 */
#include "tests/support/log_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/text/utf16.h"
#include "tests/support/temp_dir.h"

namespace testsupport {
namespace {

constexpr std::size_t kDayStampLength = 8;  // yyyyMMdd

bool IsDailyLogOf(const std::string& name, const std::string& project) {
  const std::string head = "Errlog" + project;
  const std::string tail = ".log";
  // For project "Ab" the name must have 8 + 8 + 4 = 20 characters, so a longer project name with
  // the same start does not match.
  if (name.size() != head.size() + kDayStampLength + tail.size()) return false;
  if (!name.starts_with(head) || !name.ends_with(tail)) return false;
  const std::string stamp = name.substr(head.size(), kDayStampLength);
  return std::all_of(stamp.begin(), stamp.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

std::vector<std::string> DailyLogFiles(const std::string& folder, const std::string& project) {
  std::vector<std::string> files;
  std::error_code ec;
  // A folder that cannot be opened sets ec, and the list stays empty.
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    if (IsDailyLogOf(it->path().filename().string(), project)) files.push_back(it->path().string());
  }
  // The day stamp sorts as the days do.
  std::sort(files.begin(), files.end());
  return files;
}

std::string ReadDailyLogs(const std::string& folder, const std::string& project) {
  std::string entries;
  for (const std::string& file : DailyLogFiles(folder, project)) {
    const std::string bytes = ReadFileBytes(file);
    // Without this check, size() - 2 would wrap round for a file too short to hold the byte-order
    // mark.
    if (bytes.size() < 2) continue;
    entries += text::FromUtf16LeBytes(reinterpret_cast<const uint8_t*>(bytes.data()) + 2, bytes.size() - 2);
  }
  return entries;
}

std::string ReadRunLog(const std::string& baseDirectory, const std::string& project) {
  return ReadDailyLogs(baseDirectory + "/LogFile", project);
}

}  // namespace testsupport
