#pragma once
// Keeps a database's session open while it lives, when nobody held it yet:
// the work inside joins that session instead of opening and closing one per
// statement (for a file database each new session reads the schema again).

#include "dal/relational_database.h"

namespace korm::dal {

class SessionHold {
 public:
  // The open's error reaches the caller.
  explicit SessionHold(RelationalDatabaseRef database);
  // Closes what it opened; an error there is dropped, the work being done.
  ~SessionHold();
  SessionHold(const SessionHold&) = delete;
  SessionHold& operator=(const SessionHold&) = delete;

 private:
  RelationalDatabaseRef database_;
  bool opened_ = false;
};

}  // namespace korm::dal
