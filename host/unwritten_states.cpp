#include "host/unwritten_states.h"

#include <exception>
#include <optional>

#include "bll/enums.h"
#include "dal/sql_literal.h"
#include "host/data_session.h"
#include "platform/db/connection.h"
#include "platform/db/read_only_files.h"
#include "platform/db/session_keeper.h"

namespace brivo::host {
namespace {

std::string StoreInError(const std::string& id, const std::string& line) {
  return "UPDATE CaseInfo SET DownloadStatusID = '" + std::to_string(ToInt(StatusEnum::Error)) +
         "', ErrInfo = " + korm::dal::QuoteSqlText(line) + " WHERE ID = " + korm::dal::QuoteSqlText(id);
}

// Runs one statement per case (ID -> statement) once the engine's threads
// ended: on a SQLite file after every session the thread kept is closed
// (their logs and shared memory files gone), through a fresh session of its
// own. On a server each statement also carries onServer, and one that
// changes no row is not written. Returns the IDs whose statement failed.
std::set<std::string> WriteAfterRun(const std::string& base, const std::string& user,
                                    const std::map<std::string, std::string>& statements,
                                    const std::string& onServer = {}) {
  std::set<std::string> still;
  if (statements.empty()) return still;
  for (const auto& [id, sql] : statements) still.insert(id);
  // The SQLite file of the cases, when they are in one.
  std::optional<std::string> file;
  try {
    // Only read here: on a full disk the file is read as it stands.
    std::optional<db::ReadOnlyFiles> readOnly(std::in_place);
    DataSession session(base, user);
    const auto database = session.Default().Database();
    if (database && database->IsFileDatabase()) {
      file = database->ConnStr();
    } else {
      // A server's disk is not this host's: the command's session writes.
      readOnly.reset();
      for (const auto& [id, sql] : statements) {
        try {
          int32_t changed = 0;
          session.Default().executeOtherSql(sql + onServer, changed);
          if (changed > 0) still.erase(id);
        } catch (const std::exception&) {  // the summary says so
        }
      }
      return still;
    }
  } catch (const std::exception&) {  // the database not even opened
    return still;
  }
  // The run's sessions (the metadata file's among them) end first: each
  // gives back its log, its shared memory and its statements' hold. The
  // write then meets the disk as a session of its own would.
  db::CloseKeptSessions();
  try {
    db::Connection fresh;
    fresh.Open(*file);
    for (const auto& [id, sql] : statements) {
      try {
        fresh.Execute(sql);
        still.erase(id);
      } catch (const std::exception&) {  // even this write finds no room
      }
    }
    fresh.Close();
  } catch (const std::exception&) {  // not even opened: no room for its files
  }
  // Written back into the file now, its log gone.
  db::CloseKeptSessions();
  return still;
}

}  // namespace

std::set<std::string> RecordUnwritten(const std::string& base, const std::string& user,
                                      const std::map<std::string, std::string>& unwritten) {
  std::map<std::string, std::string> statements;
  for (const auto& [id, line] : unwritten) statements.emplace(id, StoreInError(id, line));
  // The run's locks are given back by now: on a server another host may
  // have taken the case meanwhile, so only the run's own Downloading state
  // is replaced, never that host's result.
  return WriteAfterRun(base, user, statements,
                       " AND DownloadStatusID = '" + std::to_string(ToInt(StatusEnum::Downloading)) + "'");
}

void KeepStatesOfCasesNotStarted(const std::string& base, const std::string& user,
                                 const std::map<std::string, std::string>& earlier) {
  std::map<std::string, std::string> statements;
  for (const auto& [id, state] : earlier) {
    // Only what the run itself put there (queued, then paused at its end).
    statements.emplace(id, "UPDATE CaseInfo SET DownloadStatusID = " +
                               (state.empty() ? std::string("NULL") : korm::dal::QuoteSqlText(state)) +
                               " WHERE ID = " + korm::dal::QuoteSqlText(id) + " AND DownloadStatusID IN ('" +
                               std::to_string(ToInt(StatusEnum::Waiting)) + "', '" +
                               std::to_string(ToInt(StatusEnum::paused)) + "')");
  }
  WriteAfterRun(base, user, statements);
}

}  // namespace brivo::host
