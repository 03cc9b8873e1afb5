#pragma once
// Secrets never reach the change log (table OperationLog): a save writes
// "******" for their old and new values. The metadata marks the secret
// columns (LogChanged 2); these keep the mark where the metadata database of
// an older base directory lacks it.

#include <string>

#include "dal/helper/db_helper.h"

namespace brivo::host {

// Marks column of entity as masked in the change log for the saves that
// follow on helper's thread (a site's LoginPostData; the Value of a setting
// that holds a password).
void MaskInChangeLog(korm::dal::clsDBHelper& helper, const std::string& entity, const std::string& column);

}  // namespace brivo::host
