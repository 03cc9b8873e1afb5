#pragma once
// Work on one database that is written whole or not at all, on every
// dialect: the MySQL dialect's own BeginTrans begins nothing (the broker's
// statements there run one by one), so this holds a transaction of the
// session itself, which the work's statements then join.

#include <utility>

#include "dal/relational_database.h"
#include "dal/session_hold.h"

namespace korm::dal {

class WholeWrite {
 public:
  // Opens a session when nobody holds one and begins its transaction;
  // errors reach the caller.
  explicit WholeWrite(RelationalDatabaseRef database);
  // Rolls back what was not committed; errors there are dropped (the
  // session's end rolls back anyway).
  ~WholeWrite();
  WholeWrite(const WholeWrite&) = delete;
  WholeWrite& operator=(const WholeWrite&) = delete;

  void Commit();

 private:
  RelationalDatabaseRef database_;
  SessionHold session_;
  bool began_ = false;
};

}  // namespace korm::dal
