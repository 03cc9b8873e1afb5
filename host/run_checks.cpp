#include "host/run_checks.h"

#include <map>
#include <memory>

#include "bll/entities/case_info.h"
#include "bll/enums.h"
#include "engine/runtime/adapter_state.h"
#include "host/address_check.h"
#include "host/case_address.h"
#include "host/data_session.h"
#include "host/host_texts.h"
#include "host/setting_kinds.h"
#include "host/site_record.h"

namespace brivo::host {
namespace {

void MarkFailed(korm::dal::clsDBHelper& cases, const std::string& id, const std::string& problem) {
  const auto model = FindCase(cases, id);
  if (!model) return;
  model->SetDownloadStatusID(std::to_string(ToInt(StatusEnum::Error)));
  model->SetErrInfo(problem);
  model->Save();
}

}  // namespace

std::string SiteRunProblem(korm::dal::clsDBHelper& helper, int32_t site) {
  if (const std::string empty = SiteFieldsProblem(helper, site); !empty.empty())
    return HostText("Host_CaseNeverDownloads", {empty});
  const auto record = LoadSite(helper, site);
  for (const std::string& field : SiteAddressFields()) {
    const std::string value = record->getValueByAttribute(field).ToString();
    if (!value.empty() && CheckAddressText(value) != AddressFault::kNone) {
      const std::string number = std::to_string(site);
      return HostText("Host_SiteFieldNotAddress", {number, field, value, number, field});
    }
  }
  for (const SettingRule* rule : AddressSettingsOfSite(site)) {
    const std::string key(rule->key);
    const std::string value = helper.GetSystemConfig(key);
    if (!value.empty() && CheckAddressText(value) != AddressFault::kNone)
      return HostText("Host_SettingNotAddress", {key, value, key, std::string(rule->example)});
  }
  return MissingLoginProblem(*record, site);
}

std::vector<Selected> LeaveOutUnrunnable(const std::vector<Selected>& cases) {
  const AdapterState& state = ThreadAdapterState();
  korm::dal::clsDBHelper& caseHelper = state.g_CaseInfoDBHelper ? *state.g_CaseInfoDBHelper : Helper();
  std::vector<Selected> runnable;
  std::map<int32_t, std::string> problems;
  for (const Selected& c : cases) {
    auto it = problems.find(c.site);
    if (it == problems.end()) it = problems.emplace(c.site, SiteRunProblem(Helper(), c.site)).first;
    if (it->second.empty()) {
      runnable.push_back(c);
    } else {
      MarkFailed(caseHelper, c.id, it->second);
    }
  }
  return runnable;
}

}  // namespace brivo::host
