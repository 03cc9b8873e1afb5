/*
 * Turns one command line into one update run and an exit status. Main answers a help request
 * first, then checks the program folder and takes the instance lock, and only then fills a clsMain
 * from the tokens and calls its Update. The order matters: the lock file and the log are not
 * touched until the folder has passed. The status is read from the flags Update leaves behind, and
 * a runtime error raised while parsing or updating is logged and ends as "nothing applied".
 */
#include "updater/command_line.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <system_error>

#include "platform/com/error.h"
#include "updater/cls_main.h"
#include "updater/folder_trust.h"
#include "updater/program_folder.h"
#include "updater/open_file_limit.h"
#include "updater/single_instance.h"
#include "updater/updater_log.h"

namespace tarnex {
namespace {

// Strips blanks only, so a tab stays part of the text. The result is a view into the argument,
// whose characters must outlive it.
std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  // Without this return an all-blank text would pass npos to substr as its start, which throws.
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The runtime's conversion of a text to a 32-bit number.
int32_t ToLong(std::string_view value) {
  const std::string_view digits = Trim(value);
  int64_t number = 0;
  const char* end = digits.data() + digits.size();
  // from_chars accepts a minus sign but no plus, so a leading plus is stepped over here.
  const auto [ptr, ec] = std::from_chars(digits.data() + (!digits.empty() && digits[0] == '+'), end, number);
  // "12x" stops before the end and is a type mismatch, as is an empty value; twenty nines are
  // consumed whole and go on to the overflow test.
  if (digits.empty() || ptr != end || ec == std::errc::invalid_argument) com::Raise(com::kErrTypeMismatch);
  // 3000000000 fits the 64-bit number but exceeds 2147483647, so the range is tested before the
  // cast can cut it.
  if (ec == std::errc::result_out_of_range || number < std::numeric_limits<int32_t>::min() ||
      number > std::numeric_limits<int32_t>::max())
    com::Raise(com::kErrOverflow);
  return static_cast<int32_t>(number);
}

}  // namespace

void ParseCommandLine(std::string_view commandLine, clsMain& main) {
  const std::string_view line = Trim(commandLine);
  if (line.empty()) return;
  size_t start = 0;
  while (start <= line.size()) {
    const size_t blank = line.find(' ', start);
    // Two blanks in a row give an empty piece, which matches no key.
    const std::string_view piece = Trim(line.substr(start, blank == std::string_view::npos ? blank : blank - start));
    const std::string_view key = piece.substr(0, 3);
    // A bare "/p:" sets an empty value, while a bare "/i:" raises the type mismatch in ToLong.
    const std::string value(piece.size() > 3 ? piece.substr(3) : std::string_view{});
    if (key == "/i:") main.ClientProcessID(ToLong(value));
    else if (key == "/p:") main.ClientProcessPath(value);
    else if (key == "/r:") main.CompressFileName(value);
    else if (key == "/s:") main.StartMainProgram(value);
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
}

bool AsksForHelp(std::string_view commandLine) {
  size_t start = 0;
  while (start <= commandLine.size()) {
    // Without a further blank this becomes the size, so the last token is still compared and the
    // next start, size + 1, ends the loop.
    const size_t blank = std::min(commandLine.find(' ', start), commandLine.size());
    const std::string_view piece = commandLine.substr(start, blank - start);
    // The whole token must match: "/p:--help" is no request for help.
    if (piece == "--help" || piece == "-h") return true;
    start = blank + 1;
  }
  return false;
}

// The statuses listed repeat the kExit constants by hand, so both must change together.
const char* UsageText() {
  return "Usage: tarnex /i:<client process id> /p:<client program path> /r:<update archive> /s:<1 restarts>\n"
         "Applies the update archive to the folder of the client program: ends the client,\n"
         "unpacks the archive, moves its files into place and deletes it; with /s:1 the\n"
         "client is started again. Values cannot hold blanks. What happens is written to\n"
         "the daily log file beside the program.\n"
         "Exit status: 0 when the update was applied (and the client started, with /s:1),\n"
         "1 when nothing was applied, 2 when part was applied (the archive stays and the\n"
         "next run applies the rest), 3 when the update was applied but the client could\n"
         "not be started, or was not because a signal came during the move (which is\n"
         "finished first).\n";
}

int Main(std::string_view commandLine, ProcessService& processes) {
  if (AsksForHelp(commandLine)) {
    std::fputs(UsageText(), stdout);
    return kExitApplied;
  }
  // Nothing is made in a program folder another user can change, not even
  // the lock or the log: the refusal is said on standard error instead.
  if (const TrustedFolder program = OpenTrustedFolder(ProgramFolder()); !program.fd.valid()) {
    SayProgramFolderRefused(ProgramFolder(), program.refusal);
    return kExitNothingApplied;
  }
  // Lives until Main returns, so it also covers the log lines written by the handlers below.
  const SingleInstance instance(UpdaterLockFile());
  if (!instance.Acquired()) {
    if (instance.Error() != 0)
      WriteUpdaterLog("Updater lock file cannot be used: \"" + LoggedName(UpdaterLockFile()) +
                      "\": " + std::generic_category().message(instance.Error()) + ": nothing is applied");
    else
      WriteUpdaterLog("Another updater is running in this folder: nothing is applied");
    return kExitNothingApplied;
  }
  RaiseOpenFileLimit();
  try {
    clsMain main(processes);
    // Parsed inside the try: a bad "/i:" value is logged and Update is never reached.
    ParseCommandLine(commandLine, main);
    main.Update();
    // Asked before Applied, which alone could not tell a partial move from none.
    if (main.PartlyApplied()) return kExitPartlyApplied;
    if (!main.Applied()) return kExitNothingApplied;
    return main.StartFailed() ? kExitAppliedNotStarted : kExitApplied;
  } catch (const com::ComError& e) {
    WriteUpdaterLog("Error Number: " + std::to_string(e.Number()) + "\r\nError Description:" + LoggedName(e.Description()));
  } catch (const std::exception& e) {
    WriteUpdaterLog(std::string("Error Number: 0\r\nError Description:") + LoggedName(e.what()));
  }
  return kExitNothingApplied;
}

}  // namespace tarnex
