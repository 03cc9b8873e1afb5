#include "updater/archive_password.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "common/file_handle.h"
#include "updater/program_folder.h"
#include "updater/updater_log.h"

namespace tarnex {
namespace {

std::optional<std::string> Refused(const std::string& why, const std::string& file) {
  WriteUpdaterLog("The archive password file is not used because " + why + ": " + LoggedName(file));
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ArchivePassword(bool fileOnly) {
  if (const char* value = std::getenv(kPasswordVariable); !fileOnly && value && *value) return std::string(value);
  const std::string file = FileSystem().BuildPath(ProgramFolder(), kPasswordFileName);
  // Opened without waiting and never through a link: a FIFO or device at the
  // name is refused below instead of holding the update (and its lock) for good.
  const korm::FileHandle fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
  if (!fd.valid() && errno == ENOENT) {
    WriteUpdaterLog(fileOnly ? "No archive password is set: write " + LoggedName(file) + " (through sudo or pkexec " +
                                   kPasswordVariable + " is not used)"
                             : std::string("No archive password is set: set ") + kPasswordVariable + " or write " +
                                   LoggedName(file));
    return std::nullopt;
  }
  if (!fd.valid()) return Refused(errno == ELOOP ? "it is a link" : std::generic_category().message(errno), file);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Refused(std::generic_category().message(errno), file);
  if (!S_ISREG(st.st_mode)) return Refused("it is not a regular file", file);
  if (st.st_uid != ::geteuid()) return Refused("another user owns it", file);
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) return Refused("others may read it", file);
  // Only the first line is read.
  std::string line;
  char chunk[512];
  while (line.find('\n') == std::string::npos) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Refused(std::generic_category().message(errno), file);
    if (n == 0) break;
    line.append(chunk, static_cast<size_t>(n));
  }
  line.resize(std::min(line.size(), line.find('\n')));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) {
    WriteUpdaterLog("The archive password file is empty: " + LoggedName(file));
    return std::nullopt;
  }
  return line;
}

}  // namespace tarnex
