// brivo init [DIR]: creates or completes a base directory.
#include <filesystem>

#include "host/base_directory.h"
#include "host/command_list.h"
#include "host/help_reference.h"
#include "host/host_texts.h"
#include "host/options.h"

namespace brivo::host {

// Checks the arguments, settles the one directory to work on, lets InitBaseDirectory do the making
// and then prints one report per database it returned. The error stream stays unnamed because
// nothing is written to it here: a refusal leaves as an exception, and both return statements give
// 0.
int RunInit(const Args& args, std::ostream& out, std::ostream&) {
  const Options options(args, {.valued = {}, .flags = {}, .positional = true});
  // Answered ahead of the directory checks, so --help together with two directories still prints
  // the usage.
  if (options.Help()) {
    out << "Usage: brivo init [DIR] [--base DIR]\n"
           "Creates or completes the base directory DIR (else --base, $BRIVO_BASE or\n"
           "${XDG_DATA_HOME:-~/.local/share}/brivo): Config/Brivo.xml with a SQLite\n"
           "\"Default\" database,\n"
           "the language files, the metadata database, Data/Brivo.db with its tables,\n"
           "default sites and settings, LogFile/ and Cases/ (one folder per case for its\n"
           "files). Existing files are kept.\n"
           "\n"
           "A MariaDB or MySQL database takes the place of the SQLite file when\n"
           "Config/Brivo.xml names it instead:\n"
           "  <database name=\"Default\" class=\"CMySqlDatabase\">\n"
           "    <parameter name=\"serverName\" value=\"db.example.org\"/>\n"
           "    <parameter name=\"portNumber\" value=\"3306\"/>\n"
           "    <parameter name=\"databaseName\" value=\"brivo\"/>\n"
           "    <parameter name=\"userName\" value=\"brivo\"/>\n"
           "  </database>\n"
           "Other parameters: provider (default \"MySQL ODBC 3.51 Driver\"; any name with\n"
           "\"MySQL\" or \"MariaDB\" uses the built-in client), ConnectionTimeout and\n"
           "CommandTimeout (seconds), option (ODBC flags, unused by the built-in\n"
           "client). The order: 'brivo init DIR' (a SQLite base directory), edit the\n"
           "element, 'brivo config set-password --base DIR' (kept enciphered), then\n"
           "'brivo init DIR' again. init creates the tables and default rows on a\n"
           "database that has none, keeps one that has them, puts back the default rows\n"
           "missing from one (all of them when its creation stopped after its tables),\n"
           "naming the tables, and gives one with only some of the tables (a SQLite file\n"
           "too) the missing ones, naming them; the tables it holds and their cases are\n"
           "kept. Several inits at once on one database make it once.\n";
    out << HelpReference("init");
    return 0;
  }
  // None is allowed too: the directory then comes from BaseDirectory() further down.
  if (options.Positional().size() > 1) throw UsageError(HostText("Host_InitTakesOneDirectory"));
  if (!options.Positional().empty()) {
    const std::string& name = options.Positional()[0];
    // "" (an unset variable in a script) names no directory at all.
    if (name.empty()) throw UsageError(HostText("Host_InitNeedsDirectory"));
    // A directory whose name really starts with a dash can still be given as ./-name, which passes
    // this test.
    if (name.starts_with("-"))
      throw UsageError(HostText("Host_LooksLikeOption", {name, name}));
    // Only the presence of --base counts, so the pair is refused even when both name the same
    // directory.
    if (options.Has("base")) throw UsageError(HostText("Host_GiveDirectoryOnce"));
  }
  StopIfOnlyChecking(false);
  // absolute() puts a relative DIR behind the current directory without needing it to exist:
  // "data" given in /srv becomes /srv/data, and the closing line shows that full path.
  const std::string dir = options.Positional().empty() ? options.BaseDirectory()
                                                       : std::filesystem::absolute(options.Positional()[0]).string();
  // Refused before anything is made.
  CheckWantedLanguageServed(dir);
  const std::vector<korm::dal::MySqlSetUp> changed = InitBaseDirectory(dir);
  HostLanguageFor(dir);
  // The three names bind to the fields of MySqlSetUp by position, so reordering those fields
  // changes what is reported here.
  for (const auto& [database, restored, added] : changed) {
    // Added tables come first, with a second line if rows were restored as well. Without added
    // tables a single line follows: the restored rows, or, when both are empty, that the database
    // was filled.
    if (!added.empty()) {
      std::string names;
      for (const std::string& table : added) names += (names.empty() ? "" : HostText("Host_ListComma")) + table;
      out << HostText("Host_DatabaseTablesAdded", {database, names}) << "\n";
      if (!restored.empty()) out << HostText("Host_DatabaseRowsRestored", {database, restored}) << "\n";
      continue;
    }
    out << (restored.empty() ? HostText("Host_DatabaseFilled", {database})
                             : HostText("Host_DatabaseRowsRestored", {database, restored}))
        << "\n";
  }
  // Printed even when no database was reported as changed.
  out << HostText("Host_BaseReady", {dir}) << "\n";
  return 0;
}

}  // namespace brivo::host
