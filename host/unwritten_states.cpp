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

}  // namespace

std::set<std::string> RecordUnwritten(const std::string& base, const std::string& user,
                                      const std::map<std::string, std::string>& unwritten) {
  std::set<std::string> still;
  if (unwritten.empty()) return still;
  for (const auto& [id, line] : unwritten) still.insert(id);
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
      for (const auto& [id, line] : unwritten) {
        try {
          session.Default().executeOtherSql(StoreInError(id, line));
          still.erase(id);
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
    for (const auto& [id, line] : unwritten) {
      try {
        fresh.Execute(StoreInError(id, line));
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

}  // namespace brivo::host
