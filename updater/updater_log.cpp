#include "updater/updater_log.h"

#include "common/date_time.h"
#include "platform/text/utf16.h"
#include "updater/program_folder.h"

namespace tarnex {

void WriteUpdaterLog(std::string_view message, std::string_view project) {
  try {
    const com::Date now = korm::Now();
    korm::clsFileSystem& fs = FileSystem();
    const std::string file =
        fs.BuildPath(ProgramFolder(), "Errlog" + std::string(project) + korm::DayStamp(now) + ".log");
    const std::string entry = korm::TimeStamp(now) + ": " + std::string(message) + "\r\n";
    fs.WriteBytesToFile(file, text::ToUtf16LeBytes(entry), true, true);
  } catch (...) {
  }
}

std::string LoggedName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace tarnex
