#include "dal/session_hold.h"

#include <utility>

#include "platform/com/error.h"

namespace korm::dal {

SessionHold::SessionHold(RelationalDatabaseRef database) : database_(std::move(database)) {
  if (database_) opened_ = database_->OpenConnection();
}

SessionHold::~SessionHold() {
  if (!opened_) return;
  try {
    database_->CloseConnection(opened_);
  } catch (const com::ComError&) {
  }
}

}  // namespace korm::dal
