#pragma once
// A host shows and works a user's own cases: those whose CreatedBy is the
// user (the engine stamps it when the user starts a case's download). So
// several hosts of different users share one database, each on its cases.

#include <string>

#include "dal/helper/db_helper.h"

namespace brivo::host {

// The condition on CaseInfo that keeps user's cases, as a literal of the
// helper's database; an empty user keeps the cases of nobody (NULL).
std::string OwnCasesCondition(korm::dal::clsDBHelper& helper, const std::string& user);

}  // namespace brivo::host
