#include "host/lock_holder.h"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <thread>

#include "dal/sql_literal.h"
#include "host/base_directory_lock.h"
#include "host/host_texts.h"
#include "host/lock_session.h"
#include "platform/com/error.h"
#include "platform/db/errors.h"
#include "platform/db/recordset.h"
#include "platform/process/process_identity.h"

namespace brivo::host::lock_detail {
namespace {

// How long the server may take to free the lock of a session it was told
// to end.
constexpr auto kEndedSessionFrees = std::chrono::seconds(5);
constexpr auto kEndedSessionPoll = std::chrono::milliseconds(10);

// Whether a row's Since falls within the server's present life: a row from
// before its last start may name a session number given again since.
constexpr char kOfThisServerLife[] =
    "TIMESTAMPDIFF(SECOND, Since, NOW()) <= (SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE "
    "VARIABLE_NAME = 'UPTIME')";

// This machine's name; empty when the system gives none.
std::string MachineName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string HostName() {
  const std::string name = MachineName();
  return name.empty() ? HostText("Host_UnknownHostName") : name;
}

// Whether the session holding lockName is one that no run works on any
// more: the lock's recorded holder of this server's life, in this boot of
// this machine and in its process ID space, in a process of that number
// and start time that is gone, or in this very process the session this
// run recorded as its own before (ownBefore) or one none of its locks
// holds now. Anything less is never taken for dead: machines of one name
// (cloned, "localhost") write the same name and the same initial process
// space, and after a server restart another host's session may bear the
// number ownBefore had.
bool HolderIsDead(const db::ConnectionRef& conn, const std::string& where, const std::string& lockName,
                  const std::string& holder, const std::string& ownBefore) {
  if (holder.empty()) return false;
  // No record of holders: nothing to prove.
  const std::optional<RecordedHolder> recorded =
      ReadHolder(conn, "Name = " + korm::dal::QuoteSqlText(lockName) + " AND " + kOfThisServerLife);
  if (!recorded || recorded->session != holder) return false;
  return RecordedProcessGone(*recorded,
                             [&] { return holder == ownBefore || !IsLive(LiveKey(where, lockName, holder)); });
}

}  // namespace

std::optional<RecordedHolder> ReadHolder(const db::ConnectionRef& conn, const std::string& condition) {
  try {
    db::Recordset rs;
    rs.Open("SELECT TIMESTAMPDIFF(SECOND, Since, NOW()), Session, Machine, Process, ProcessSpace, Boot, ProcessStart "
            "FROM HostLock WHERE " + condition + " ORDER BY Since DESC LIMIT 1",
            conn);
    if (rs.Eof()) return std::nullopt;
    return RecordedHolder{FieldText(rs, 0), FieldText(rs, 1), FieldText(rs, 2), FieldText(rs, 3),
                          FieldText(rs, 4), FieldText(rs, 5), FieldText(rs, 6)};
  } catch (const com::ComError& e) {
    // No table yet is no holder; a table another session holds is told.
    if (e.Number() == db::kErrLockWait) throw;
    return std::nullopt;
  }
}

bool RecordedProcessGone(const RecordedHolder& holder, const std::function<bool()>& ownGone) {
  const std::string& boot = holder.boot;
  const std::string& space = holder.space;
  if (boot.empty() || boot != proc::ThisBoot() || space.empty() || space != proc::ThisProcessSpace()) return false;
  const std::optional<long long> pid = WholeNumber(holder.process);
  const std::optional<long long> started = WholeNumber(holder.start);
  if (!pid || !started || *pid <= 0 || *pid > INT_MAX) return false;
  if (*pid == getpid() && started == OwnStart()) return ownGone();
  return proc::ProcessGone(static_cast<pid_t>(*pid), *started);
}

std::optional<long long> OwnStart() {
  static const std::optional<long long> start = proc::ProcessStart(getpid());
  return start;
}

std::string Holder(const std::string& user, std::string_view command, const std::string& base) {
  return HolderRecord("Host_HolderProcessOn", {std::to_string(getpid()), HostName(), std::string(command), base, user});
}

std::string HolderProcess(const RecordedHolder& holder) {
  if (holder.machine.empty() || holder.process.empty()) return {};
  // On this machine in another process ID space, the number is not one
  // this machine's tools show.
  const bool elsewhere = !holder.boot.empty() && holder.boot == proc::ThisBoot() && !holder.space.empty() &&
                         holder.space != proc::ThisProcessSpace();
  return HostText(elsewhere ? "Host_ServerConnectionProcessElsewhere" : "Host_ServerConnectionProcess",
                  {holder.process, holder.machine});
}

std::string ServerHolder(const db::ConnectionRef& conn, const std::string& lockName) {
  const std::string id = FirstValue(conn, "SELECT IS_USED_LOCK(" + korm::dal::QuoteSqlText(lockName) + ")");
  if (id.empty()) return HostText("Host_HostJustEnded");
  std::string text = HostText("Host_ServerConnection", {id});
  const std::string session = std::to_string(std::stoll(id));
  const std::string from = FirstValue(conn, "SELECT HOST FROM information_schema.PROCESSLIST WHERE ID = " + session);
  if (from.empty()) return text;
  // The session's own record of when its run took its lock, on which
  // machine and in which process: the latest row of that session number
  // written in the server's present life (an older one named a session
  // that ended with the server, whose number is given again).
  // A database whose hosts record no start has none.
  const RecordedHolder recorded =
      ReadHolder(conn, "Session = " + session + " AND " + kOfThisServerLife).value_or(RecordedHolder{});
  text += recorded.age.empty() ? HostText("Host_ServerConnectionFromOnly", {from})
                               : HostText("Host_ServerConnectionFrom", {from, recorded.age});
  return text + HolderProcess(recorded);
}

std::string HolderAssignments() {
  const auto textOrNull = [](const std::string& text) {
    return text.empty() ? std::string("NULL") : korm::dal::QuoteSqlText(text);
  };
  const std::optional<long long> start = OwnStart();
  return "Session = CONNECTION_ID(), Since = NOW(), Alive = " + std::string(kAliveNow) +
         ", Machine = " + textOrNull(MachineName()) +
         ", Process = " + std::to_string(getpid()) + ", ProcessSpace = " + textOrNull(proc::ThisProcessSpace()) +
         ", Boot = " + textOrNull(proc::ThisBoot()) +
         ", ProcessStart = " + (start ? std::to_string(*start) : std::string("NULL"));
}

std::string TakeFromDeadHolder(const db::ConnectionRef& conn, const std::string& where, const std::string& lockName,
                               const std::string& ownBefore) {
  const std::string holder =
      SessionNumber(FirstValue(conn, "SELECT IS_USED_LOCK(" + korm::dal::QuoteSqlText(lockName) + ")"));
  if (holder.empty()) return TakeLock(conn, lockName);  // freed meanwhile
  if (!HolderIsDead(conn, where, lockName, holder, ownBefore)) return "0";
  try {
    // The account may end its own sessions.
    conn->Execute("KILL CONNECTION " + holder);
  } catch (const com::ComError&) {  // ended meanwhile, or another account's
  }
  const auto until = std::chrono::steady_clock::now() + kEndedSessionFrees;
  for (;;) {
    const std::string got = TakeLock(conn, lockName);
    if (got == "1" || std::chrono::steady_clock::now() >= until) return got;
    std::this_thread::sleep_for(kEndedSessionPoll);
  }
}

}  // namespace brivo::host::lock_detail
