/*
 * Two checks that give their refusal as the tail of a log sentence, an empty string meaning
 * allowed, so whatever cannot be determined must yield text.
 */
#include "updater/asked_through_sudo.h"

#include <sys/stat.h>

#include "updater/program_folder.h"
#include "updater/updater_log.h"

namespace tarnex {
namespace {

// Device and inode together identify a folder; a descriptor of -1 fails fstat and so matches
// nothing.
bool SameFolder(int a, int b) {
  struct stat x {}, y {};
  return ::fstat(a, &x) == 0 && ::fstat(b, &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

}  // namespace

std::string ClientFolderRefusal(const std::optional<InvokingUser>& asker, const std::string& askerRefusal, int client,
                                int program) {
  // Tested before `asker`, because an empty `asker` alone passes below as nobody having asked.
  if (!askerRefusal.empty()) return askerRefusal + ", so the user who asked through sudo or pkexec is not known";
  if (!asker || SameFolder(client, program)) return {};
  return "it is not the updater's own folder \"" + LoggedName(ProgramFolder()) +
         "\", and through sudo or pkexec only the client installed with the updater is updated";
}

std::string EndRefusal(const InvokingUser& asker, const std::optional<ProcessUsers>& users) {
  // With asker 1000, a process of real user 1000 but effective 0 is refused, as are unreadable
  // users.
  if (users && users->real == asker.uid && users->effective == asker.uid) return {};
  const std::string runsAs = users ? "runs as user " + std::to_string(users->real) + " (effective " +
                                         std::to_string(users->effective) + ")"
                                   : "runs as a user that cannot be read";
  return "it " + runsAs + ", not as the user who asked (" + std::to_string(asker.uid) + ")";
}

}  // namespace tarnex
