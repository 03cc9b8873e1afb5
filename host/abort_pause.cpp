#include "host/abort_pause.h"

#include "bll/enums.h"
#include "common/common_main.h"
#include "dal/dal_main.h"
#include "engine/runtime/case_write_gate.h"
#include "engine/runtime/held_rows.h"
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
  // A row another session holds is waited for a moment only: the process
  // ends within its bound, and the free rows are paused all the same.
  UpdateCasesPastHeld(*helper, "DownloadStatusID = '" + std::to_string(ToInt(StatusEnum::paused)) + "'",
                      "DownloadStatusID = '" + std::to_string(ToInt(StatusEnum::Downloading)) + "' AND " +
                          OwnCasesCondition(*helper, user) +
                          (condition.empty() ? std::string() : " AND (" + condition + ")"));
}

}  // namespace brivo::host
