#pragma once
// Work that is written whole or not at all: committed when it returns,
// rolled back when it raises, the work's own error reported.

#include "platform/com/error.h"
#include "platform/db/connection.h"

namespace db {

template <class Work>
void InOneTransaction(Connection& conn, Work&& work) {
  conn.BeginTrans();
  try {
    work();
    conn.CommitTrans();
  } catch (...) {
    try {
      conn.RollbackTrans();
    } catch (const com::ComError&) {  // the first error is the one to report
    }
    throw;
  }
}

}  // namespace db
