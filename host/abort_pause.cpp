#include "host/abort_pause.h"

#include "bll/enums.h"
#include "common/common_main.h"
#include "dal/dal_main.h"
#include "engine/runtime/case_write_gate.h"
#include "host/base_directory.h"
#include "host/own_cases.h"

namespace brivo::host {

void PauseDownloadingCases(const std::string& base, const std::string& user) {
  const korm::CommonMainRef common = korm::CreateCommonMain(base, kAppName, base);
  korm::dal::clsDalMain dal;
  dal.Init(common, "KormDal.", "BrivoBll.", "VM");
  const auto helper = dal.GetDBHelper("Default");
  if (!helper) return;
  // Only cases the run still holds, in the statement itself.
  const std::string condition = CaseRowCondition(helper->Database().get());
  helper->executeOtherSql("UPDATE CaseInfo SET DownloadStatusID = '" + std::to_string(ToInt(StatusEnum::paused)) +
                          "' WHERE DownloadStatusID = '" + std::to_string(ToInt(StatusEnum::Downloading)) +
                          "' AND " + OwnCasesCondition(*helper, user) +
                          (condition.empty() ? std::string() : " AND (" + condition + ")"));
}

}  // namespace brivo::host
