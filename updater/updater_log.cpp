#include "updater/updater_log.h"

#include <algorithm>

#include "common/date_time.h"
#include "common/log_append.h"
#include "platform/text/utf16.h"
#include "updater/program_folder.h"

namespace tarnex {

namespace {

constexpr std::string_view kLogPrefix = "Errlog";
constexpr std::string_view kLogSuffix = ".log";
constexpr size_t kDayStampSize = 8;  // YYYYMMDD

}  // namespace

bool IsUpdaterLogName(std::string_view name) {
  const std::string head = std::string(kLogPrefix) + std::string(kUpdaterProject);
  if (name.size() != head.size() + kDayStampSize + kLogSuffix.size() ||
      !SameNameIgnoringCase(name.substr(0, head.size()), head) ||
      !SameNameIgnoringCase(name.substr(name.size() - kLogSuffix.size()), kLogSuffix))
    return false;
  const std::string_view day = name.substr(head.size(), kDayStampSize);
  return std::all_of(day.begin(), day.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void WriteUpdaterLog(std::string_view message, std::string_view project) {
  try {
    const com::Date now = korm::Now();
    korm::clsFileSystem& fs = FileSystem();
    const std::string file =
        fs.BuildPath(ProgramFolder(), std::string(kLogPrefix) + std::string(project) + korm::DayStamp(now) +
                                          std::string(kLogSuffix));
    const std::string entry = korm::TimeStamp(now) + ": " + std::string(message) + "\r\n";
    // No one but its owner may write it, so no named entry of a default
    // ACL on the folder gets write through the mask either.
    korm::AppendLogEntry(file, text::ToUtf16LeBytes(entry), 0644);
  } catch (...) {
  }
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of `s`; 0 when
// its first byte begins none.
size_t SequenceLength(std::string_view s) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  // The second byte's range rules out overlong forms, surrogates and
  // anything beyond U+10FFFF.
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  if (length == 0 || s.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

// Characters that a reader of the log may take for the end of a line or
// that steer the terminal: the C0 and C1 controls, DEL, and the line and
// paragraph separators.
bool IsControl(std::string_view sequence) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(sequence[i]); };
  if (sequence.size() == 1) return byte(0) < 0x20 || byte(0) == 0x7F;
  if (sequence.size() == 2) return byte(0) == 0xC2 && byte(1) <= 0x9F;
  return sequence.size() == 3 && byte(0) == 0xE2 && byte(1) == 0x80 && (byte(2) == 0xA8 || byte(2) == 0xA9);
}

}  // namespace

std::string LoggedName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(name.size());
  const auto escape = [&](std::string_view bytes) {
    for (const char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  };
  size_t pos = 0;
  while (pos < name.size()) {
    const size_t length = SequenceLength(name.substr(pos));
    // A byte that begins no character is shown as itself, escaped.
    const std::string_view sequence = name.substr(pos, length == 0 ? 1 : length);
    if (length == 0 || IsControl(sequence)) escape(sequence);
    else out += sequence;
    pos += sequence.size();
  }
  return out;
}

}  // namespace tarnex
