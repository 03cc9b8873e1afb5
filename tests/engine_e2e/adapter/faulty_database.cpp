/*
 * Makes a chosen number of connection opens fail and notes when each was refused. The arming
 * belongs to one thread, the records to all, so a test can read on its own thread what an
 * adapter's thread ran into.
 */
#include "tests/engine_e2e/adapter/faulty_database.h"

#include <map>
#include <memory>
#include <mutex>

#include "common/clock.h"
#include "platform/com/class_registry.h"
#include "platform/com/error.h"
#include "platform/db/errors.h"

namespace e2e {
namespace {

// Kept per thread, so failures armed for one case do not hit cases on other adapter threads.
thread_local int t_failures = 0;
thread_local std::string t_description;
thread_local std::string t_key;

std::mutex g_mutex;
std::map<std::string, std::vector<uint32_t>> g_refused;

}  // namespace

bool CFaultySqliteDatabase::OpenConnection(db::ConnectionRef* conn) {
  if (t_failures > 0) {
    // Counted down before the raise: with 2 armed, two opens fail and the third goes through to
    // SQLite.
    --t_failures;
    {
      std::lock_guard lock(g_mutex);
      g_refused[t_key].push_back(korm::CurrentClock().TickCount());
    }
    com::Raise(db::kErrUnspecified, "SQLite", t_description);
  }
  return CSqliteDatabase::OpenConnection(conn);
}

void CFaultySqliteDatabase::ArmFailures(int count, const std::string& description, const std::string& key) {
  // Replaces what is left instead of adding to it, so arming 2 three times over still leaves 2.
  t_failures = count;
  t_description = description;
  t_key = key;
}

std::vector<uint32_t> CFaultySqliteDatabase::RefusedAt(const std::string& key) {
  std::lock_guard lock(g_mutex);
  const auto it = g_refused.find(key);
  return it == g_refused.end() ? std::vector<uint32_t>{} : it->second;
}

void CFaultySqliteDatabase::ClearRecords() {
  std::lock_guard lock(g_mutex);
  g_refused.clear();
}

void RegisterFaultyDatabase() {
  com::ClassRegistry::Instance().Register(std::string("KormDal.") + kFaultyDatabaseClass,
                                          [] { return std::make_shared<CFaultySqliteDatabase>(); });
}

}  // namespace e2e
