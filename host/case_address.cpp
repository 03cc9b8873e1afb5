#include "host/case_address.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "adapters/frame/register_adapters.h"
#include "bll/entities/case_info.h"
#include "dal/config/row_fields.h"
#include "dal/maps/class_map.h"
#include "engine/controller/server_prog_id.h"
#include "engine/runtime/case_url.h"
#include "platform/com/class_registry.h"
#include "platform/db/recordset.h"

namespace brivo::host {
namespace {

struct NumberKind {
  const char* option;
  const char* words;
  void (*set)(CaseInfo&, const std::string&);
};

const NumberKind kNumbers[] = {
    {"--app", "application number", [](CaseInfo& c, const std::string& n) { c.SetAppNO(n); }},
    {"--pub", "publication number", [](CaseInfo& c, const std::string& n) { c.SetPubNO(n); }},
    {"--reg", "registration number", [](CaseInfo& c, const std::string& n) { c.SetRegNO(n); }},
};

bool HasAdapter(int32_t site) {
  adapters::RegisterAdapterClasses();
  const std::string progId = modCommon::GetServerProgID(site);
  return !progId.empty() && com::ClassRegistry::Instance().IsRegistered(progId);
}

std::shared_ptr<CaseInfo> NewCase(DataSession& session, int32_t site) {
  auto model = std::dynamic_pointer_cast<CaseInfo>(session.Bll().CaseInfoCM()->GenerateObj());
  if (!model) throw std::runtime_error("the case entity is not configured");
  model->SetSiteID(std::to_string(site));
  return model;
}

// The numbers from which the business rules build the site's address: each
// kind alone, tried with a sample number.
std::vector<const NumberKind*> AddressNumbers(DataSession& session, int32_t site) {
  std::vector<const NumberKind*> kinds;
  for (const NumberKind& kind : kNumbers) {
    const auto model = NewCase(session, site);
    kind.set(*model, "2010101234567");
    if (!modCommon::CaseUrl(*model, site).empty()) kinds.push_back(&kind);
  }
  return kinds;
}

std::string Listed(const std::vector<const NumberKind*>& kinds, bool options) {
  std::string text;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (i > 0) text += i + 1 == kinds.size() ? " or " : ", ";
    text += options ? kinds[i]->option : std::string(kinds[i]->words) + " (" + kinds[i]->option + ")";
  }
  return text;
}

}  // namespace

std::string WhyNeverDownloaded(DataSession& session, CaseInfo& model, int32_t site) {
  const std::string name = "site " + std::to_string(site);
  if (!HasAdapter(site)) return name + " has no adapter: its cases cannot be downloaded";
  if (!modCommon::FetchesCaseUrlItself(site) || !modCommon::CaseUrl(model, site).empty()) return {};
  const auto kinds = AddressNumbers(session, site);
  if (kinds.empty()) {
    return name + " builds no address from a case's numbers: its cases come from its result lists (brivo list)";
  }
  return name + " builds a case's address from its " + Listed(kinds, false) +
         (model.IPNO().empty() ? std::string() : ", and only for a case without --ipno");
}

std::string AddressNumbersBySite(DataSession& session) {
  std::string text;
  const auto rs = session.Default().executeQuerySql("SELECT ID FROM Site ORDER BY ID");
  for (; rs && !rs->Eof(); rs->MoveNext()) {
    const int32_t site = std::stoi(korm::dal::rowfields::Text(*rs, "ID"));
    std::string what;
    if (!HasAdapter(site)) {
      what = "no adapter: cannot be downloaded";
    } else if (const auto kinds = AddressNumbers(session, site); !modCommon::FetchesCaseUrlItself(site)) {
      what = kinds.empty() ? "its adapter builds the address from the case's numbers"
                           : Listed(kinds, true) + ", or what its adapter builds from the case's numbers";
    } else if (kinds.empty()) {
      what = "none: its cases come from brivo list";
    } else {
      what = Listed(kinds, true);
    }
    std::string number = std::to_string(site);
    number.resize(std::max<std::size_t>(number.size(), 5), ' ');
    text += "  " + number + " " + what + "\n";
  }
  return text;
}

}  // namespace brivo::host
