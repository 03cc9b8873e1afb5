#include "host/own_cases.h"

#include "dal/db_type.h"

namespace brivo::host {

std::string OwnCasesCondition(korm::dal::clsDBHelper& helper, const std::string& user) {
  // The engine writes an empty user as NULL, which "=" never matches.
  if (user.empty()) return "CreatedBy IS NULL";
  return "CreatedBy = " + helper.getValueFor(com::Variant(user), korm::dal::DbTString);
}

}  // namespace brivo::host
