#include "host/commands.h"

#include <unistd.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "common/common_main.h"
#include "host/base_directory.h"
#include "host/base_directory_check.h"

#include "host/command_list.h"
#include "host/host_texts.h"
#include "host/options.h"
#include "platform/com/error.h"
#include "platform/db/session_keeper.h"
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
    "${XDG_DATA_HOME:-~/.local/share}/brivo) and --help. brivo --version prints\n"
    "the version.\n"
    "\n"
    "A real download from EPO Open Patent Services (site 11) with your own OPS\n"
    "account (its consumer key and secret):\n"
    "  echo 'KEY:SECRET' | brivo site set-login 11\n"
    "  brivo case add --site 11 --pub EP1234567\n"
    "  brivo download --site 11\n";

using Command = std::function<int(const Args&, std::ostream&, std::ostream&)>;

// What the user is told of an engine error: its text, never a bare number
// or a language key that found no text.
std::string ErrorText(const com::ComError& e) {
  const std::string& text = e.Description();
  const bool rawKey = text.find(' ') == std::string::npos && text.ends_with("_Des");
  if (!text.empty() && !rawKey) return text;
  std::string known = com::RuntimeErrorText(e.Number());
  if (known.empty()) known = "an internal error" + (rawKey ? " (" + text + ")" : std::string());
  return known + " in " + (e.Source().empty() ? std::string("the engine") : e.Source()) + " (error " +
         std::to_string(e.Number()) + ")";
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

// The one line the user reads of an engine error; a longer report (the
// procedures it passed, the statement) goes to the base directory's log.
// An error of the database names the file.
std::string ErrorLine(const std::string& text) {
  std::string line = FirstLine(text);
  const std::string base = RequiredBase();
  if (base.empty()) return line;
  if (text::FoldCase(line).find("database") != std::string::npos) {
    std::vector<std::string> files;
    try {
      files = ConfiguredSqliteFiles(base);
    } catch (const std::exception&) {
    }
    if (files.size() == 1 && line.find(files[0]) == std::string::npos) {
      const bool readOnly = access(files[0].c_str(), W_OK) != 0 ||
                            access(std::filesystem::path(files[0]).parent_path().c_str(), W_OK) != 0;
      const std::string opening = "cannot open the database of " + base + ": ";
      const bool atOpen = line.starts_with(opening);
      if (atOpen) line.erase(0, opening.size());
      line = "the database file " + files[0] + (readOnly ? " is read-only: " : atOpen ? " cannot be opened: " : ": ") +
             line;
    }
  }
  if (line.size() == text.size()) return line;
  try {
    const korm::CommonMainRef common = korm::CreateCommonMain(base, kAppName, base);
    common->WriteLog(text, "brivo", false);
    line += HostText("Host_FullReportIn", {base + "/LogFile"});
  } catch (...) {  // the line alone, then
  }
  return line;
}

// The --lang value among args, so that a refusal before the command reads
// its options speaks that language already.
std::string WantedLanguage(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--lang" && i + 1 < args.size()) return args[i + 1];
    if (args[i].starts_with("--lang=")) return args[i].substr(7);
  }
  return {};
}

}  // namespace

std::string UserOption(const Options& options) { return options.Value("user").value_or("brivo"); }

int RunBrivo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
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
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    (args.empty() ? err : out) << kUsage;
    return args.empty() ? 2 : 0;
  }
  if (args[0] == "--version" || args[0] == "version") {
    out << "brivo " << BRIVO_VERSION << "\n";
    return 0;
  }
  ForgetRequiredBase();
  ForgetHostLanguage(WantedLanguage(args));
  const auto group = commands.find(args[0]);
  std::string name = args[0];
  // The help offered after a mistake: of the command as far as it is known.
  std::string helpOf = group == commands.end() ? std::string() : " " + args[0];
  try {
    if (group == commands.end()) throw UsageError(HostText("Host_UnknownCommand", {args[0]}));
    Args rest(args.begin() + 1, args.end());
    auto command = group->second.find("");
    if (command == group->second.end()) {
      // A command of two words: "case add", "config set-password".
      std::string words;
      for (const auto& [sub, run] : group->second) words += (words.empty() ? "" : ", ") + args[0] + " " + sub;
      if (rest.empty() || rest[0] == "--help" || rest[0] == "-h") {
        out << "Usage: brivo " << args[0] << " SUBCOMMAND [OPTIONS]\nSubcommands: " << words
            << "\nUse --help after a subcommand for its options.\n";
        return rest.empty() ? 2 : 0;
      }
      command = group->second.find(rest[0]);
      if (command == group->second.end()) throw UsageError(HostText("Host_UnknownCommand", {args[0] + " " + rest[0]}));
      name += " " + rest[0];
      helpOf = " " + name;
      rest.erase(rest.begin());
    }
    // However many steps of the command read a database file (checks,
    // loading, the work, a summary), its thread opens the file once.
    const db::SessionKeeper keeper;
    return command->second(rest, out, err);
  } catch (const UsageError& e) {
    err << HostText("Host_CommandSays", {name, e.what()}) << "\n"
        << HostText("Host_TryHelp", {"brivo" + helpOf}) << "\n";
    return 2;
  } catch (const com::ComError& e) {
    err << HostText("Host_CommandSays", {name, ErrorLine(ErrorText(e))}) << "\n";
    return 1;
  } catch (const std::exception& e) {
    err << HostText("Host_CommandSays", {name, ErrorLine(e.what())}) << "\n";
    return 1;
  }
}

}  // namespace brivo::host
