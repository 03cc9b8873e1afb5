#include "tests/host/tool_lock.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "platform/com/error.h"
#include "tests/support/wait_until.h"

namespace hosttest {

const char* LockKindName(LockKind kind) {
  switch (kind) {
    case LockKind::kRow: return "a row";
    case LockKind::kTableRead: return "LOCK TABLES READ";
    case LockKind::kTableWrite: return "LOCK TABLES WRITE";
    case LockKind::kGlobalRead: return "FLUSH TABLES WITH READ LOCK";
    case LockKind::kAlterWaiting: return "an ALTER TABLE waiting for its lock";
    case LockKind::kNamedWaiting: return "GET_LOCK waiting for the run's lock names";
  }
  return "";
}

void ToolLock::RunApart(const std::string& sql) {
  const std::string command = "MYSQL_PWD='" + server_.password + "' \"$(command -v mariadb || command -v mysql)\"" +
                              " --no-defaults -h " + server_.host + " -P " + std::to_string(server_.port) + " -u " +
                              server_.user + " " + database_.name() + " -e \"" + sql + "\" >/dev/null 2>&1";
  // Not std::system: it ignores SIGINT in this whole process while the
  // statement waits, which a run's stop in this process must receive.
  const char* const argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t child = -1;
  if (::posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return;
  apart_.emplace_back([child] {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  });
}

void ToolLock::Take(LockKind kind, const std::string& table, const std::string& where) {
  tool_ = database_.Connect();
  kind_ = kind;
  switch (kind) {
    case LockKind::kRow:
      tool_->Execute("START TRANSACTION");
      tool_->Execute("SELECT * FROM " + table + (where.empty() ? "" : " WHERE " + where) + " FOR UPDATE");
      break;
    case LockKind::kTableRead:
      tool_->Execute("LOCK TABLES " + table + " READ");
      break;
    case LockKind::kTableWrite:
      tool_->Execute("LOCK TABLES " + table + " WRITE");
      break;
    case LockKind::kGlobalRead:
      tool_->Execute("FLUSH TABLES WITH READ LOCK");
      break;
    case LockKind::kAlterWaiting: {
      // A reader's open transaction keeps the ALTER waiting; every later
      // statement on the table waits behind the ALTER.
      tool_->Execute("START TRANSACTION");
      tool_->Execute("SELECT COUNT(*) FROM " + table);
      RunApart("ALTER TABLE " + table + " COMMENT = 'held'");
      const std::string waiting = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE STATE = "
                                  "'Waiting for table metadata lock' AND INFO LIKE 'ALTER TABLE " + table + " %'";
      testsupport::WaitUntil([&] { return database_.Query(waiting) != "0"; });
      break;
    }
    case LockKind::kNamedWaiting: {
      // Names are hashes: the text quotes none.
      std::istringstream names(database_.Query("SELECT GROUP_CONCAT(Name SEPARATOR ' ') FROM " + table));
      int asked = 0;
      for (std::string name; names >> name; ++asked) RunApart("SELECT GET_LOCK('" + name + "', 30)");
      const std::string waiting = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE "
                                  "'SELECT GET_LOCK(%'";
      testsupport::WaitUntil([&] { return database_.Query(waiting) == std::to_string(asked); });
      break;
    }
  }
}

void ToolLock::LetGo() {
  if (!tool_) return;
  try {
    tool_->Execute(kind_ == LockKind::kRow || kind_ == LockKind::kAlterWaiting ? "ROLLBACK" : "UNLOCK TABLES");
  } catch (const com::ComError&) {
  }
  for (std::thread& apart : apart_) apart.join();
  apart_.clear();
  tool_.reset();
}

}  // namespace hosttest
