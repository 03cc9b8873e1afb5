#include "host/output_writer.h"
#include "host/commands.h"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <sstream>
#include <vector>

#include "engine/runtime/held_rows.h"
#include "engine/runtime/held_wait_shared.h"
#include "host/base_directory_check.h"
#include "host/command_list.h"
#include "host/database_tables.h"
#include "host/error_line.h"
#include "host/help_reference.h"
#include "host/held_table_words.h"
#include "host/host_texts.h"
#include "host/interrupt_watch.h"
#include "host/options.h"
#include "host/pause_point.h"
#include "host/run_stop.h"
#include "platform/com/error.h"
#include "platform/db/errors.h"
#include "platform/db/lock_wait.h"
#include "platform/db/session_keeper.h"
#include "platform/http/transfer_control.h"
#include "platform/text/utf16.h"

namespace brivo::host {
namespace {

constexpr char kUsage[] =
    "Usage: brivo COMMAND [OPTIONS]\n"
    "\n"
    "The command-line host of the Brivo patent-information back end.\n"
    "\n"
    "Commands:\n"
    "  init [DIR]            create or complete a base directory\n"
    "  site list             list the sites with their numbers\n"
    "  site set-login N      store a site's login, such as an OPS \"key:secret\" (from standard input)\n"
    "  site show N           show a site's address fields (URL, PageURL, LoginURL)\n"
    "  site set N FIELD URL  store one of a site's address fields\n"
    "  setting show [KEY]    show the system settings, or one\n"
    "  setting set KEY VALUE store a system setting\n"
    "  case add              store a case for a site by its numbers\n"
    "  case delete ID...     delete cases, never to be downloaded again\n"
    "  download              download cases through the site adapters\n"
    "  cases                 list the stored cases\n"
    "  list                  walk a site's result page and download its cases\n"
    "  config set-password   store a database password (read from standard input)\n"
    "\n"
    "Every command takes --base DIR (else $BRIVO_BASE, else\n"
    "${XDG_DATA_HOME:-~/.local/share}/brivo), --lang CODE (the language of its\n"
    "words: en-US or zh-CN, also en, zh, zh_CN; else the locale's, else English)\n"
    "and --help; --base and --lang may also come before the command.\n"
    "brivo --version prints the version; brivo --check-args ARGS exits 0 when\n"
    "'brivo ARGS' is a valid command line that reads a base directory (for\n"
    "scripts: nothing is read, made or printed).\n"
    "\n"
    "A real download from EPO Open Patent Services (site 11) with your own OPS\n"
    "account (its consumer key and secret):\n"
    "  echo 'KEY:SECRET' | brivo site set-login 11\n"
    "  brivo case add --site 11 --pub EP1234567\n"
    "  brivo download --site 11\n"
    "\n"
    "More: docs/commands.md for each command's options, exit statuses and signals;\n"
    "README.md links the other docs files (settings, sites, downloaded files).\n";

using Command = std::function<int(const Args&, std::ostream&, std::ostream&)>;

// The --lang value among args, so that a refusal before the command reads
// its options speaks that language already.
std::string WantedLanguage(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--lang") {
      if (const auto lang = ValueAfter(args, i)) return *lang;
    }
    if (args[i].starts_with("--lang=")) return args[i].substr(7);
  }
  return {};
}

// The base's own languages decide a refusal's language before the command
// reads its base: "cases --page 0" speaks as "cases --page 5" does. A base
// not made yet, or init's, leaves the built-in ones.
void ReadLanguageOfBase(const std::vector<std::string>& args, const std::string& command) {
  if (command == "init") return;
  std::optional<std::string> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--base" && ValueAfter(args, i)) given = ValueAfter(args, i);
    if (args[i].starts_with("--base=")) given = args[i].substr(7);
  }
  try {
    const std::string base = BaseDirectoryOf(given);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(base) / "Config" / "Brivo.xml", ec)) return;
    HostLanguageFor(base);
  } catch (const std::exception&) {
    // The command meets the same problem where it reads its base, and says it.
  }
}

// A command's failure on a base whose database has no tables yet (pointed
// at an empty one before its second init) is that, whatever statement met
// it first (its full report is logged all the same).
// Only a failure that names a missing table is asked about: a server that
// froze is not tried again for it.
std::string WithoutTablesOr(const std::string& what, const std::string& line, const std::string& command) {
  const std::string base = RequiredBase();
  // init makes the tables; set-password comes before that init.
  if (base.empty() || command == "init" || command == "config set-password") return line;
  const std::string folded = text::FoldCase(what);
  if (folded.find("doesn't exist") == std::string::npos && folded.find("no such table") == std::string::npos)
    return line;
  const std::string noTables = DatabaseWithoutTables(base);
  return noTables.empty() ? line : noTables;
}

// brivo --check-args ARGS: 0 when ARGS is a command line brivo would run on
// its base directory, having read and made nothing and printed nothing.
int CheckArgs(const std::vector<std::string>& args) {
  struct Checking {
    Checking() { CheckCommandLineOnly(true); }
    ~Checking() { CheckCommandLineOnly(false); }
  } checking;
  std::ostringstream none;
  try {
    // A command that ends without reading a base (help, the version) or
    // refuses its command line.
    return RunBrivo(args, none, none) == 0 ? 1 : 2;
  } catch (const CommandLineChecked& checked) {
    return checked.readsBase ? 0 : 1;
  }
}

}  // namespace

std::string UserOption(const Options& options) { return options.Value("user").value_or("brivo"); }

namespace {

// The command of args, as RunBrivo runs it.
int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace

int RunBrivo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // A stop's one wait for locks is its own command's, through its summary.
  StopSharingHeldWait();
  // One watch of the signals for the whole command: a step that has
  // something to put right first (a run to pause, a prompt's terminal)
  // takes them while it lasts. Elsewhere a signal ends what waits, and a
  // process that ends with its command ends now, with the signal's code:
  // nothing was started there that a pause must put right.
  int code = 0;
  {
    std::optional<InterruptWatch> watch;
    try {
      watch.emplace([] {
        EndWaitsOnSignal();
        if (!InterruptWatch::EndsWithCommand()) return;
        SendOutputBeforeExit();
        _exit(InterruptWatch::ExitCode());
      });
    } catch (const std::bad_alloc&) {
      err << "brivo: Out of memory\n";
      return 1;
    } catch (const std::exception& e) {
      // No watch (a thread or a pipe the process cannot have): the command
      // fails naming what it lacked, before it has done anything.
      err << "brivo: " << e.what() << "\n";
      return 1;
    }
    PausePoint("command");
    code = RunCommand(args, out, err);
  }
  // However the command ended after a signal, it ends as the signal asked;
  // a caller that goes on (commands run in its own process) may fetch again.
  if (!InterruptWatch::Signalled()) return code;
  http::AllowTransfers();
  return InterruptWatch::ExitCode();
}

namespace {

// The commands that read or write cases, beside other hosts' runs.
bool WaitsShortlyForLocks(const std::string& command) {
  return command == "download" || command == "list" || command == "cases" || command == "case add" ||
         command == "case delete";
}

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::map<std::string, std::map<std::string, Command>> commands = {
      {"init", {{"", RunInit}}},
      {"site", {{"list", RunSiteList}, {"set-login", RunSiteSetLogin}, {"show", RunSiteShow}, {"set", RunSiteSet}}},
      {"setting", {{"show", RunSettingShow}, {"set", RunSettingSet}}},
      {"case", {{"add", RunCaseAdd}, {"delete", RunCaseDelete}}},
      {"download", {{"", RunDownload}}},
      {"cases", {{"", RunCases}}},
      {"list", {{"", RunList}}},
      {"config", {{"set-password", RunConfigSetPassword}}},
  };
  // The options every command takes may come before the command too:
  // "brivo --base DIR cases" is "brivo cases --base DIR".
  Args leading;
  std::size_t first = 0;
  // "brivo --base" with nothing or an option after it: its value is
  // missing, as it would be after the command.
  std::string missingValue;
  while (first < args.size()) {
    const std::string& arg = args[first];
    if ((arg == "--base" || arg == "--lang") && !ValueAfter(args, first)) {
      missingValue = arg;
      ++first;
    } else if (arg == "--base" || arg == "--lang") {
      leading.insert(leading.end(), args.begin() + first, args.begin() + std::min(first + 2, args.size()));
      first += 2;
    } else if (arg.starts_with("--base=") || arg.starts_with("--lang=")) {
      leading.push_back(arg);
      ++first;
    } else {
      break;
    }
  }
  if (!args.empty() && args[0] == "--check-args") return CheckArgs(Args(args.begin() + 1, args.end()));
  const Args words(args.begin() + std::min(first, args.size()), args.end());
  if (!missingValue.empty()) {
    ForgetHostLanguage(WantedLanguage(args));
    err << HostText("Host_CommandSays", {missingValue, HostText("Host_OptionNeedsValue", {missingValue.substr(2)})})
        << "\n"
        << HostText("Host_TryHelp", {"brivo"}) << "\n";
    return 2;
  }
  if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
    (words.empty() ? err : out) << kUsage;
    return words.empty() ? 2 : 0;
  }
  if (words[0] == "--version" || words[0] == "version") {
    out << "brivo " << BRIVO_VERSION << "\n";
    return 0;
  }
  ForgetRequiredBase();
  ForgetHostLanguage(WantedLanguage(args));
  if (!OnlyChecking()) ReadLanguageOfBase(args, words[0]);
  const auto group = commands.find(words[0]);
  std::string name = words[0];
  // The help offered after a mistake: of the command as far as it is known.
  std::string helpOf = group == commands.end() ? std::string() : " " + words[0];
  try {
    if (words[0].starts_with("-")) throw UsageError(HostText("Host_OptionBeforeCommand"));
    if (group == commands.end()) throw UsageError(HostText("Host_UnknownCommand", {words[0]}));
    Args rest(words.begin() + 1, words.end());
    auto command = group->second.find("");
    if (command == group->second.end()) {
      // A command of two words: "case add", "config set-password".
      std::string list;
      for (const auto& [sub, run] : group->second) list += (list.empty() ? "" : ", ") + words[0] + " " + sub;
      if (rest.empty() || rest[0] == "--help" || rest[0] == "-h") {
        out << "Usage: brivo " << words[0] << " SUBCOMMAND [OPTIONS]\nSubcommands: " << list
            << "\nUse --help after a subcommand for its options.\n"
            << HelpReference("");
        return rest.empty() ? 2 : 0;
      }
      // "case --lang zh": an option where the subcommand goes.
      if (rest[0].starts_with("-")) throw UsageError(HostText("Host_SubcommandFirst", {words[0], list}));
      command = group->second.find(rest[0]);
      if (command == group->second.end()) throw UsageError(HostText("Host_UnknownCommand", {words[0] + " " + rest[0]}));
      name += " " + rest[0];
      helpOf = " " + name;
      rest.erase(rest.begin());
    }
    rest.insert(rest.end(), leading.begin(), leading.end());
    // However many steps of the command read a database file (checks,
    // loading, the work, a summary), its thread opens the file once.
    const db::SessionKeeper keeper;
    // Every statement of a command that works with cases meets another
    // session's lock, on whichever table, within the short wait a held row
    // has, then says so (below, where its step does not).
    // The bound follows the one wait a stop shares: once that is spent, no
    // statement waits for a lock any more.
    std::optional<db::ScopedStatementLockWait> bounded;
    if (WaitsShortlyForLocks(name)) bounded.emplace(&HeldRowWaitSeconds);
    return command->second(rest, out, err);
  } catch (const UsageError& e) {
    err << HostText("Host_CommandSays", {name, e.what()}) << "\n"
        << HostText("Host_TryHelp", {"brivo" + helpOf}) << "\n";
    return 2;
  } catch (const com::ComError& e) {
    if (e.Number() == db::kErrLockWait) {
      err << HostText("Host_CommandSays", {name, HostText("Host_TableHeldRunAgain", {HeldTableWords(e)})}) << "\n";
      return 1;
    }
    const std::string what = ErrorText(e);
    err << HostText("Host_CommandSays", {name, WithoutTablesOr(what, ErrorLine(what), name)}) << "\n";
    return 1;
  } catch (const std::bad_alloc&) {
    // In the run's words where there is memory for them.
    try {
      err << HostText("Host_CommandSays", {name, HostText("Err_OutOfMemory")}) << "\n";
    } catch (const std::bad_alloc&) {
      err << "brivo " << name << ": Out of memory\n";
    }
    return 1;
  } catch (const std::exception& e) {
    err << HostText("Host_CommandSays", {name, WithoutTablesOr(e.what(), ErrorLine(e.what()), name)}) << "\n";
    return 1;
  }
}

}  // namespace

}  // namespace brivo::host
