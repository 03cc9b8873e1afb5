#include "host/case_lock.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <stdexcept>
#include <utility>

#include "dal/dialects/my_sql_database.h"
#include "dal/sql_literal.h"
#include "host/database_lock.h"
#include "host/host_texts.h"
#include "host/lock_holder.h"
#include "host/lock_session.h"
#include "platform/com/error.h"
#include "platform/com/variant.h"
#include "platform/db/recordset.h"

namespace brivo::host {
using namespace lock_detail;
namespace {

// A case's lock name, as an expression of the server: a hash of database
// and case ID.
std::string CaseLockExpression(const std::string& databaseName, const std::string& id) {
  return "CONCAT('brivo-case:', LEFT(SHA2(CONCAT(" + korm::dal::QuoteSqlText(databaseName) + ", '\\n', UPPER(" +
         korm::dal::QuoteSqlText(id) + ")), 256), 40))";
}

}  // namespace

std::string DatabaseLocks::HoldCase(const std::string& id, const std::string& owner) {
  for (ServerLock& lock : servers_) {
    try {
      // The owner's run whose case locks a server restart freed may take
      // them back: its cases stay its own meanwhile.
      if (const std::string restarted = RestartedOwner(lock, owner); !restarted.empty())
        return HostText("Host_CaseHeldByUser", {id, owner, lock.where, restarted});
      // Named and taken in one exchange: a run may hold thousands.
      db::Recordset rs;
      rs.Open("SELECT k.name, GET_LOCK(k.name, 0) FROM (SELECT " + CaseLockExpression(lock.database, id) +
                  " AS name) AS k",
              lock.session);
      const std::string name = rs.Fields().Item(0).Value().ToString();
      const com::Variant& got = rs.Fields().Item(1).Value();
      if (!got.IsNull() && got.ToString() == "1") {
        lock.cases.push_back(name);
        continue;
      }
      const std::string holder = ServerHolder(lock.session, name);
      const std::string session =
          FirstValue(lock.session, "SELECT IS_USED_LOCK(" + korm::dal::QuoteSqlText(name) + ")");
      const std::string ownerLock = owner.empty() ? std::string() : ServerLockName(lock.session, lock.database, owner);
      const bool ownersRun =
          !session.empty() && !ownerLock.empty() &&
          FirstValue(lock.session, "SELECT IS_USED_LOCK(" + korm::dal::QuoteSqlText(ownerLock) + ")") == session;
      return ownersRun ? HostText("Host_CaseHeldByUser", {id, owner, lock.where, holder})
                       : HostText("Host_CaseHeld", {id, lock.where, holder});
    } catch (const com::ComError& e) {
      throw std::runtime_error(HostText("Host_CannotAskServer", {lock.where, e.Description()}));
    }
  }
  return {};
}

std::string DatabaseLocks::TakeCasesAgain(const db::ConnectionRef& session, const ServerLock& lock) {
  for (const std::string& name : lock.cases) {
    if (TakeLock(session, name) != "1") return ServerHolder(session, name);
  }
  return {};
}

ServerKeyLocks HoldServerKeys(korm::dal::CRelationalDatabase& database, const std::vector<std::string>& keys,
                              int seconds) {
  ServerKeyLocks locks;
  if (!dynamic_cast<korm::dal::CMySqlDatabase*>(&database)) return locks;
  const std::string connStr = ConnectionStringOf(database);
  ServerPlace place = PlaceOf(connStr);
  const std::string& name = place.database;
  locks.where = std::move(place.where);
  // The database's own time-outs, the statement's long enough for the wait.
  std::optional<int32_t> commandTimeout = TimeoutSeconds(database.CommandTimeout());
  if (commandTimeout && *commandTimeout > 0) commandTimeout = std::max(*commandTimeout, seconds + 1);
  locks.session = OpenSession(connStr, TimeoutSeconds(database.ConnectionTimeout()), commandTimeout);
  for (const std::string& key : keys) {
    // Named as the case locks are (a key is never a case ID).
    const std::string lockName = CaseLockExpression(name, key);
    if (FirstValue(locks.session, "SELECT GET_LOCK(" + lockName + ", " + std::to_string(seconds) + ")") != "1") {
      locks.busy = key;
      break;
    }
  }
  return locks;
}

std::string DatabaseLocks::HoldCases(const std::vector<CaseToHold>& cases) {
  // Cases whose locks one statement takes: a selection of thousands is a
  // few round trips.
  constexpr std::size_t kCasesPerHold = 200;
  std::vector<bool> refused(cases.size(), false);
  for (ServerLock& lock : servers_) {
    // Cases of other users whose run's locks a server restart freed are
    // refused before any is taken.
    try {
      std::map<std::string, std::string> restarted;
      for (const CaseToHold& c : cases) {
        auto [it, first] = restarted.try_emplace(c.owner);
        if (first) it->second = RestartedOwner(lock, c.owner);
        if (!it->second.empty()) return HostText("Host_CaseHeldByUser", {c.id, c.owner, lock.where, it->second});
      }
    } catch (const com::ComError& e) {
      throw std::runtime_error(HostText("Host_CannotAskServer", {lock.where, e.Description()}));
    }
    for (std::size_t from = 0; from < cases.size(); from += kCasesPerHold) {
      const std::size_t to = std::min(cases.size(), from + kCasesPerHold);
      std::string names;
      for (std::size_t i = from; i < to; ++i) {
        names += (names.empty() ? "SELECT " : " UNION ALL SELECT ") + std::to_string(i) + " AS n, " +
                 CaseLockExpression(lock.database, cases[i].id) + " AS name";
      }
      try {
        db::Recordset rs;
        rs.Open("SELECT k.n, k.name, GET_LOCK(k.name, 0) FROM (" + names + ") AS k", lock.session);
        for (; !rs.Eof(); rs.MoveNext()) {
          const std::size_t n = static_cast<std::size_t>(std::stoull(rs.Fields().Item(0).Value().ToString()));
          const com::Variant& got = rs.Fields().Item(2).Value();
          if (!got.IsNull() && got.ToString() == "1") {
            lock.cases.push_back(rs.Fields().Item(1).Value().ToString());
          } else if (n < refused.size()) {
            refused[n] = true;
          }
        }
      } catch (const com::ComError& e) {
        throw std::runtime_error(HostText("Host_CannotAskServer", {lock.where, e.Description()}));
      }
    }
  }
  // A case held elsewhere is asked once more, which names its holder (or
  // takes it, freed meanwhile).
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (!refused[i]) continue;
    if (std::string refusal = HoldCase(cases[i].id, cases[i].owner); !refusal.empty()) return refusal;
  }
  return {};
}

}  // namespace brivo::host
