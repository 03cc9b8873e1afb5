#include "host/case_lock.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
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
// and case ID (idSql, an expression of the ID's text).
std::string CaseLockExpression(const std::string& databaseName, const std::string& idSql) {
  return "CONCAT('brivo-case:', LEFT(SHA2(CONCAT(" + korm::dal::QuoteSqlText(databaseName) + ", '\\n', UPPER(" +
         idSql + ")), 256), 40))";
}

// The ID column of a CaseInfo row, as the session's text literals are
// written: its lock name hashes the same bytes as the case's literal ID.
constexpr char kRowId[] = "CONVERT(ID USING utf8mb4)";

// Cases whose locks one statement takes.
constexpr std::size_t kCasesPerHold = 200;

// A derived table of the names (SQL expressions), as n (numbered from
// first) and name.
std::string NumberedNames(const std::vector<std::string>& names, std::size_t first = 0) {
  std::string rows;
  for (std::size_t i = 0; i < names.size(); ++i) {
    rows += (rows.empty() ? "(SELECT " : " UNION ALL SELECT ") + std::to_string(first + i) + " AS n, " + names[i] +
            " AS name";
  }
  return rows + ") AS k";
}

}  // namespace

std::vector<DatabaseLocks::CaseTake> DatabaseLocks::TakeCases(ServerLock& lock, const std::vector<std::string>& ids) {
  std::vector<std::string> names;
  for (const std::string& id : ids) names.push_back(CaseLockExpression(lock.database, korm::dal::QuoteSqlText(id)));
  const std::string rows = NumberedNames(names);
  // Taken and counted in one statement: no taker of a case ever holds it
  // uncounted, so a run that takes it back can tell whether one came
  // between.
  lock.session->Execute("INSERT INTO HostLock (Name, Generation) SELECT k.name, 1 FROM " + rows +
                        " WHERE GET_LOCK(k.name, 0) = 1 ON DUPLICATE KEY UPDATE Generation = Generation + 1");
  std::vector<CaseTake> takes(ids.size());
  db::Recordset rs;
  rs.Open("SELECT k.n, k.name, IS_USED_LOCK(k.name) = CONNECTION_ID(), h.Generation FROM " + rows +
              " LEFT JOIN HostLock AS h ON h.Name = k.name",
          lock.session);
  for (; !rs.Eof(); rs.MoveNext()) {
    const std::size_t n = static_cast<std::size_t>(std::stoull(FieldText(rs, 0)));
    if (n >= takes.size()) continue;
    takes[n].name = FieldText(rs, 1);
    takes[n].taken = FieldText(rs, 2) == "1";
    if (!takes[n].taken) continue;
    // Taken once more (named twice): the latest count is the run's.
    const auto [at, first] = lock.caseAt.try_emplace(takes[n].name, lock.cases.size());
    if (first) lock.cases.push_back({ids[n], takes[n].name, {}});
    lock.cases[at->second].generation = FieldText(rs, 3);
  }
  return takes;
}

std::string DatabaseLocks::CaseRowCondition(const std::string& connStr) const {
  for (const ServerLock& lock : servers_) {
    if (lock.connStr != connStr) continue;
    const std::string session = SessionNumber(lock.sessionId);
    const std::optional<long long> generation = WholeNumber(lock.generation);
    // A lock this run cannot name in a statement holds no row.
    if (session.empty() || !generation) return "1 = 0";
    const std::string userLock = korm::dal::QuoteSqlText(lock.name);
    // The run's session holds the run's lock, of no other taker since (a
    // session number a server restart gave again is another run's), and
    // no other session holds the row's case. The lock's name is tied to
    // the row, so that the server asks as it writes the row (after a wait
    // for the row's lock), not once before.
    return "IS_USED_LOCK(CONCAT(" + userLock + ", LEFT(ID, 0))) = " + session +
           " AND (SELECT Generation FROM HostLock WHERE Name = " + userLock + ") = " + std::to_string(*generation) +
           " AND COALESCE(IS_USED_LOCK(" + CaseLockExpression(lock.database, kRowId) + "), " + session + ") = " +
           session;
  }
  return {};
}

std::string DatabaseLocks::HoldCase(const std::string& id, const std::string& owner) {
  for (ServerLock& lock : servers_) {
    try {
      // The owner's run whose case locks a server restart freed may take
      // them back: its cases stay its own meanwhile.
      if (const std::string restarted = RestartedOwner(lock, owner); !restarted.empty())
        return HostText("Host_CaseHeldByUser", {id, owner, lock.where, restarted});
      const CaseTake take = TakeCases(lock, {id}).front();
      if (take.taken) continue;
      const std::string holder = ServerHolder(lock.session, take.name);
      const std::string session =
          FirstValue(lock.session, "SELECT IS_USED_LOCK(" + korm::dal::QuoteSqlText(take.name) + ")");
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

std::string DatabaseLocks::TakeCasesAgain(const db::ConnectionRef& session, const ServerLock& lock) const {
  std::string meanwhile;
  for (std::size_t from = 0; from < lock.cases.size(); from += kCasesPerHold) {
    const std::size_t to = std::min(lock.cases.size(), from + kCasesPerHold);
    std::vector<std::string> names;
    for (std::size_t i = from; i < to; ++i) names.push_back(korm::dal::QuoteSqlText(lock.cases[i].name));
    const std::string rows = NumberedNames(names, from);
    db::Recordset taken;
    taken.Open("SELECT k.n, GET_LOCK(k.name, 0) FROM " + rows, session);
    for (; !taken.Eof(); taken.MoveNext()) {
      const std::size_t n = static_cast<std::size_t>(std::stoull(FieldText(taken, 0)));
      if (FieldText(taken, 1) != "1" && n < lock.cases.size())
        return FillText(lostCaseText_, {lock.where, ServerHolder(session, lock.cases[n].name)});
    }
    // Free again is not free all along: a count unlike the run's own tells
    // of a taker in between, whose work the run must not write over.
    db::Recordset counts;
    counts.Open("SELECT k.n, h.Generation FROM " + rows + " LEFT JOIN HostLock AS h ON h.Name = k.name ORDER BY k.n",
                session);
    for (; !counts.Eof(); counts.MoveNext()) {
      const std::size_t n = static_cast<std::size_t>(std::stoull(FieldText(counts, 0)));
      if (n < lock.cases.size() && FieldText(counts, 1) != lock.cases[n].generation)
        meanwhile += (meanwhile.empty() ? "" : " ") + lock.cases[n].id;
    }
  }
  return meanwhile.empty() ? std::string() : FillText(lostCaseMeanwhileText_, {lock.where, meanwhile});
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
    const std::string lockName = CaseLockExpression(name, korm::dal::QuoteSqlText(key));
    if (FirstValue(locks.session, "SELECT GET_LOCK(" + lockName + ", " + std::to_string(seconds) + ")") != "1") {
      locks.busy = key;
      break;
    }
  }
  return locks;
}

std::string DatabaseLocks::HoldCases(const std::vector<CaseToHold>& cases) {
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
    // A selection of thousands is a few round trips.
    for (std::size_t from = 0; from < cases.size(); from += kCasesPerHold) {
      const std::size_t to = std::min(cases.size(), from + kCasesPerHold);
      std::vector<std::string> ids;
      for (std::size_t i = from; i < to; ++i) ids.push_back(cases[i].id);
      try {
        const std::vector<CaseTake> takes = TakeCases(lock, ids);
        for (std::size_t i = 0; i < takes.size(); ++i) {
          if (!takes[i].taken) refused[from + i] = true;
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
