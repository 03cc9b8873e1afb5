#include "host/run_checks.h"

#include <exception>
#include <map>
#include <memory>
#include <thread>

#include "bll/entities/case_info.h"
#include "bll/enums.h"
#include "host/address_check.h"
#include "host/case_address.h"
#include "host/host_texts.h"
#include "host/setting_kinds.h"
#include "host/site_record.h"

namespace brivo::host {
namespace {

void MarkFailed(DataSession& session, const std::string& id, const std::string& problem) {
  const auto model = session.FindCase(id);
  if (!model) return;
  model->SetDownloadStatusID(std::to_string(ToInt(StatusEnum::Error)));
  model->SetErrInfo(problem);
  model->Save();
}

}  // namespace

std::string SiteRunProblem(DataSession& session, int32_t site) {
  if (const std::string empty = SiteFieldsProblem(session, site); !empty.empty())
    return HostText("Host_CaseNeverDownloads", {empty});
  const auto record = LoadSite(session, site);
  for (const std::string& field : SiteAddressFields()) {
    const std::string value = record->getValueByAttribute(field).ToString();
    if (!value.empty() && CheckAddressText(value) != AddressFault::kNone) {
      const std::string number = std::to_string(site);
      return HostText("Host_SiteFieldNotAddress", {number, field, value, number, field});
    }
  }
  for (const SettingRule* rule : AddressSettingsOfSite(site)) {
    const std::string key(rule->key);
    const std::string value = session.Default().GetSystemConfig(key);
    if (!value.empty() && CheckAddressText(value) != AddressFault::kNone)
      return HostText("Host_SettingNotAddress", {key, value, key, std::string(rule->example)});
  }
  return MissingLoginProblem(*record, site);
}

std::vector<Selected> LeaveOutUnrunnable(const std::string& base, const std::string& user,
                                         const std::vector<Selected>& cases) {
  std::vector<Selected> runnable;
  std::exception_ptr failure;
  std::thread checker([&] {
    try {
      DataSession session(base, user);
      std::map<int32_t, std::string> problems;
      for (const Selected& c : cases) {
        auto it = problems.find(c.site);
        if (it == problems.end()) it = problems.emplace(c.site, SiteRunProblem(session, c.site)).first;
        if (it->second.empty()) {
          runnable.push_back(c);
        } else {
          MarkFailed(session, c.id, it->second);
        }
      }
    } catch (...) {
      failure = std::current_exception();
    }
  });
  checker.join();
  if (failure) std::rethrow_exception(failure);
  return runnable;
}

}  // namespace brivo::host
