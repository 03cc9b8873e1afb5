#include "updater/archive_password.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "updater/program_folder.h"
#include "updater/updater_log.h"

namespace tarnex {

std::optional<std::string> ArchivePassword() {
  if (const char* value = std::getenv(kPasswordVariable); value && *value) return std::string(value);
  const std::string file = FileSystem().BuildPath(ProgramFolder(), kPasswordFileName);
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    WriteUpdaterLog(std::string("No archive password is set: set ") + kPasswordVariable + " or write " + LoggedName(file));
    return std::nullopt;
  }
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    WriteUpdaterLog("The archive password file is not used because others may read it: " + LoggedName(file));
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) {
    WriteUpdaterLog("The archive password file is empty: " + LoggedName(file));
    return std::nullopt;
  }
  return line;
}

}  // namespace tarnex
