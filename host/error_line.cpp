#include "host/error_line.h"

#include <exception>
#include <vector>

#include "common/common_main.h"
#include "host/base_directory.h"
#include "host/base_directory_check.h"
#include "host/host_texts.h"
#include "platform/text/utf16.h"

namespace brivo::host {
namespace {

std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

bool Holds(const std::string& line, const char* words) { return text::FoldCase(line).find(words) != std::string::npos; }

// The MariaDB client's words for a server it could not reach.
bool ServerUnreachable(const std::string& line) {
  return Holds(line, "can't connect to") || Holds(line, "unknown server host") ||
         Holds(line, "lost connection to server at 'handshake");
}

// line without the opening words the command's data access put before
// the database's own.
std::string WithoutOpening(std::string line, const std::string& base, bool* hadOpening = nullptr) {
  const std::string opening = HostText("Host_CannotOpenDatabaseOf", {base, ""});
  const bool had = line.starts_with(opening);
  if (had) line.erase(0, opening.size());
  if (hadOpening) *hadOpening = had;
  return line;
}

// line of a server that did not answer, naming host, port and what to do.
std::string ServerLine(const std::string& line, const std::string& base) {
  std::vector<ConfiguredServer> servers;
  try {
    servers = ConfiguredServers(base);
  } catch (const std::exception&) {
  }
  if (servers.empty()) return line;
  std::string named;
  for (const ConfiguredServer& s : servers) {
    if (!named.empty()) named += HostText("Host_ListComma");
    named += HostText("Host_ServerAt", {s.host, s.port, s.database});
  }
  return HostText("Host_ServerNotAnswering", {named, WithoutOpening(line, base), base + "/Config/Brivo.xml"});
}

// line of an error of the one SQLite file, named with its cause: the file
// or its folder this account may not write (SQLite writes its journal
// beside the file), or a file that is no database or is damaged (cut
// short).
std::string SqliteLine(std::string line, const std::string& base) {
  std::vector<std::string> files;
  try {
    files = ConfiguredSqliteFiles(base);
  } catch (const std::exception&) {
  }
  bool atOpen = false;
  const std::string own = WithoutOpening(line, base, &atOpen);
  // A line that names a file of the base already is whole.
  if (files.size() != 1 || own.find(base + "/") != std::string::npos) return line;
  const std::string& file = files[0];
  line = own;
  if (Holds(line, "not a database")) return HostText("Host_DatabaseFileNotADatabase", {file, line, base});
  if (SaysDamaged(line)) return HostText("Host_DatabaseFileDamaged", {file, line, base});
  if (const std::string notWritable = NotWritableLine(file, line); !notWritable.empty()) return notWritable;
  return HostText(atOpen ? "Host_DatabaseFileCannotOpen" : "Host_DatabaseFileSays", {file, line});
}

}  // namespace

std::string ErrorText(const com::ComError& e) {
  const std::string& text = e.Description();
  const bool rawKey = text.find(' ') == std::string::npos && text.ends_with("_Des");
  if (!text.empty() && !rawKey) return text;
  std::string known = com::RuntimeErrorText(e.Number());
  if (known.empty()) known = HostText("Host_AnInternalError") + (rawKey ? " (" + text + ")" : std::string());
  return HostText("Host_ErrorInSource", {known, e.Source().empty() ? HostText("Host_TheEngine") : e.Source(),
                                         std::to_string(e.Number())});
}

std::string ErrorLine(const std::string& text) {
  std::string line = FirstLine(text);
  const std::string base = RequiredBase();
  if (base.empty()) return line;
  if (ServerUnreachable(line)) {
    line = ServerLine(line, base);
  } else if (Holds(line, "database") || Holds(line, "disk i/o error") || SaysDiskFull(line)) {
    line = SqliteLine(line, base);
  }
  if (FirstLine(text).size() == text.size()) return line;
  // No report can be written where the disk is full or mounted read-only.
  if (!FileSystemLine(base + "/LogFile/", FirstLine(text)).empty()) return line;
  try {
    const korm::CommonMainRef common = korm::CreateCommonMain(base, kAppName, base);
    common->WriteLog(text, "brivo", false);
    line += HostText("Host_FullReportIn", {base + "/LogFile"});
  } catch (...) {  // the line alone, then
  }
  return line;
}

}  // namespace brivo::host
