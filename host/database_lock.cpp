#include "host/database_lock.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "dal/dialects/my_sql_database.h"
#include "dal/dialects/sqlite_database.h"
#include "engine/runtime/adapter_state.h"
#include "host/host_lock_rows.h"
#include "host/host_texts.h"
#include "host/lock_holder.h"
#include "host/lock_session.h"
#include "platform/com/error.h"
#include "platform/db/errors.h"
#include "platform/db/connection_string.h"

namespace brivo::host {
namespace fs = std::filesystem;
using namespace lock_detail;
namespace {

std::string Refusal(const std::string& user, const std::string& where, const std::string& holder) {
  return HostText("Host_AnotherUserBrivoWorking", {user, where, holder});
}

}  // namespace

std::string DatabaseLockFile(const std::string& file) {
  std::error_code ec;
  fs::path resolved = fs::canonical(file, ec);
  if (ec) resolved = fs::absolute(file).lexically_normal();
  return resolved.string() + ".lock";
}

DatabaseLocks LockDatabases(const std::vector<korm::dal::RelationalDatabaseRef>& databases, const std::string& user,
                            std::string_view command, const std::string& base) {
  DatabaseLocks locks;
  locks.user_ = user;
  locks.lostTakenText_ = HostText("Host_LockLostTaken");
  locks.lostFailedText_ = HostText("Host_LockLostFailed");
  locks.lostCaseText_ = HostText("Host_LockLostCase");
  locks.lostCaseMeanwhileText_ = HostText("Host_LockCaseHeldMeanwhile");
  locks.lostMeanwhileText_ = HostText("Host_LockHeldMeanwhile");
  locks.lostServerText_ = HostText("Host_ServerLost");
  std::vector<const korm::dal::CRelationalDatabase*> seen;
  std::vector<std::string> files;
  std::vector<std::pair<dev_t, ino_t>> inodes;
  for (const korm::dal::RelationalDatabaseRef& database : databases) {
    if (!database || std::find(seen.begin(), seen.end(), database.get()) != seen.end()) continue;
    seen.push_back(database.get());
    if (dynamic_cast<korm::dal::CSqliteDatabase*>(database.get())) {
      const std::string file = db::ConnectionString::Parse(ConnectionStringOf(*database)).Get("Data Source");
      if (file.empty() || file == ":memory:" || file.starts_with("file:")) continue;
      const std::string byPath = DatabaseLockFile(file);
      if (std::find(files.begin(), files.end(), byPath) != files.end()) continue;
      files.push_back(byPath);
      const std::string resolved = byPath.substr(0, byPath.size() - 5);
      // The file itself first (once, however many of its paths the run
      // names): its holder through the same path has the lock file too,
      // and its text names it.
      struct stat st{};
      const bool there = ::stat(resolved.c_str(), &st) == 0;
      const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
      if (!there || std::find(inodes.begin(), inodes.end(), id) == inodes.end()) {
        if (there) inodes.push_back(id);
        locks.databaseFiles_.push_back(LockDatabaseFile(resolved, byPath));
      }
      locks.files_.push_back(LockFile(byPath, HostText("Host_TheDatabaseFileNamed", {resolved}), Holder(user, command, base)));
    } else if (dynamic_cast<korm::dal::CMySqlDatabase*>(database.get())) {
      DatabaseLocks::ServerLock lock;
      lock.connStr = ConnectionStringOf(*database);
      ServerPlace place = PlaceOf(lock.connStr);
      lock.database = std::move(place.database);
      lock.where = std::move(place.where);
      lock.connectionTimeout = TimeoutSeconds(database->ConnectionTimeout());
      lock.commandTimeout = LockCommandTimeout(lock.connectionTimeout, TimeoutSeconds(database->CommandTimeout()));
      try {
        lock.session = OpenSession(lock.connStr, lock.connectionTimeout, lock.commandTimeout);
        lock.name = ServerLockName(lock.session, lock.database, user);
        // Asked before the take: a holder taking its lock back never meets
        // this run's.
        if (const std::string restarted = RestartedHolder(lock.session, lock.where, lock.name); !restarted.empty())
          throw std::runtime_error(Refusal(user, lock.where, restarted));
        std::string got = TakeLock(lock.session, lock.name);
        // A holder recorded on this machine whose process is gone (or a
        // session of this process none of its runs holds) left the lock
        // behind: it is ended and the lock taken.
        if (got == "0") got = TakeFromDeadHolder(lock.session, lock.where, lock.name, {});
        if (got == "0") throw std::runtime_error(Refusal(user, lock.where, ServerHolder(lock.session, lock.name)));
        if (got != "1") throw std::runtime_error(HostText("Host_ServerGaveNoLock", {lock.where}));
        lock.sessionId = SessionNumber(FirstValue(lock.session, "SELECT CONNECTION_ID()"));
        // Live before the row names it: another run of this process that
        // meets the row never takes the session for a dead one of its own.
        NoteLive(LiveKey(lock.where, lock.name, lock.sessionId), true);
        lock.generation = CountTaker(lock.session, lock.name);
      } catch (const com::ComError& e) {
        if (!lock.sessionId.empty()) NoteLive(LiveKey(lock.where, lock.name, lock.sessionId), false);
        // Any statement of the take that met another session's lock on
        // the lock's table waited a moment only.
        throw std::runtime_error(HostText(
            "Host_CannotHoldForRun",
            {lock.where, e.Number() == db::kErrLockWait ? HostText("Host_DatabaseTablesHeld") : e.Description()}));
      }
      locks.servers_.push_back(std::move(lock));
    }
  }
  return locks;
}

DatabaseLocks LockEngineDatabases(const std::string& user, std::string_view command, const std::string& base) {
  const AdapterState& state = ThreadAdapterState();
  std::vector<korm::dal::RelationalDatabaseRef> databases;
  for (const korm::dal::DBHelperPtr& helper : {state.g_DefaultDBHelper, state.g_CaseInfoDBHelper}) {
    if (helper) databases.push_back(helper->Database());
  }
  return LockDatabases(databases, user, command, base);
}

}  // namespace brivo::host
