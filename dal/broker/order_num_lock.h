#pragma once
// Keeps two savers of one OrderNum group from taking the same number where
// the database has no transaction that does it (MySQL runs without): a
// server lock named for the table and group, held on the save's connection
// from the MAX(OrderNum) read until the new row is written.

#include <string>

#include "dal/relational_database.h"
#include "dal/state/db_helper_interface.h"
#include "platform/db/connection.h"

namespace korm::dal {

class OrderNumLock {
 public:
  OrderNumLock(CRelationalDatabase& database, IDBHelper& helper) : database_(database), helper_(helper) {}
  ~OrderNumLock() { Release(); }
  OrderNumLock(const OrderNumLock&) = delete;
  OrderNumLock& operator=(const OrderNumLock&) = delete;

  // Takes the lock of the group that maxOrderNumSql reads, on conn; nothing
  // where the dialect needs none. Raises the insert error when the lock
  // cannot be had in time.
  void Take(const std::string& maxOrderNumSql, const db::ConnectionRef& conn);
  // Gives the lock back; errors are dropped (closing the session frees it too).
  void Release() noexcept;

  // The lock name of one MAX(OrderNum) query: a plain word, short enough
  // for every server.
  static std::string LockName(const std::string& maxOrderNumSql);

 private:
  CRelationalDatabase& database_;
  IDBHelper& helper_;
  std::string name_;
  db::ConnectionRef conn_;
};

}  // namespace korm::dal
