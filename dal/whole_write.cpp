#include "dal/whole_write.h"

#include "platform/com/error.h"

namespace korm::dal {

WholeWrite::WholeWrite(RelationalDatabaseRef database) : database_(std::move(database)), session_(database_) {
  // The base's transaction, whatever the dialect's own rule for the broker.
  if (database_) began_ = database_->CRelationalDatabase::BeginTrans();
}

WholeWrite::~WholeWrite() {
  if (!began_) return;
  try {
    database_->CRelationalDatabase::Rollback(began_);
  } catch (...) {
    // The session is closed then, which ends the transaction.
  }
}

void WholeWrite::Commit() {
  if (began_) database_->CRelationalDatabase::Commit(began_);
}

}  // namespace korm::dal
