#include "host/case_address.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "adapters/frame/site_server_base.h"
#include "bll/entities/case_info.h"
#include "dal/config/row_fields.h"
#include "dal/maps/class_map.h"
#include "engine/runtime/case_url.h"
#include "host/site_adapter.h"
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
    {"--ipno", "own case number", [](CaseInfo& c, const std::string& n) { c.SetIPNO(n); }},
};

std::shared_ptr<CaseInfo> NewCase(DataSession& session, int32_t site) {
  auto model = std::dynamic_pointer_cast<CaseInfo>(session.Bll().CaseInfoCM()->GenerateObj());
  if (!model) throw std::runtime_error("the case entity is not configured");
  model->SetSiteID(std::to_string(site));
  return model;
}

// What the download's base-page step would ask the site with for a
// scratch case with its numbers set: the address the driver builds, or
// what the adapter makes of the case once the driver's address step has
// set its URL. nullopt when the adapter searches the site in a way only the
// site can answer.
std::optional<std::string> BasePageAsk(CaseInfo& probe, int32_t site, const com::Object& adapter) {
  if (modCommon::FetchesCaseUrlItself(site)) return modCommon::CaseUrl(probe, site);
  const auto* frame = dynamic_cast<const adapters::SiteServerBase*>(&adapter);
  if (!frame) return std::nullopt;
  probe.SetURL(modCommon::CaseUrl(probe, site));
  return frame->CaseAddress(probe);
}

// The numbers each of which alone gives the base-page step something to
// ask; nullopt when only the site can tell.
std::optional<std::vector<const NumberKind*>> AddressNumbers(DataSession& session, int32_t site,
                                                             const com::Object& adapter) {
  std::vector<const NumberKind*> kinds;
  for (const NumberKind& kind : kNumbers) {
    const auto sample = NewCase(session, site);
    kind.set(*sample, "2010101234567");
    const auto ask = BasePageAsk(*sample, site, adapter);
    if (!ask) return std::nullopt;
    if (!ask->empty()) kinds.push_back(&kind);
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
  const auto adapter = SiteAdapter(site);
  if (!adapter) return name + " has no adapter: its cases cannot be downloaded";
  // A scratch copy: the URL the driver's step sets is not the stored case's.
  const auto probe = NewCase(session, site);
  probe->SetAppNO(model.AppNO());
  probe->SetPubNO(model.PubNO());
  probe->SetRegNO(model.RegNO());
  probe->SetIPNO(model.IPNO());
  const auto ask = BasePageAsk(*probe, site, *adapter);
  if (!ask || !ask->empty()) return {};
  const auto kinds = AddressNumbers(session, site, *adapter);
  if (!kinds || kinds->empty()) {
    return name + " builds no address from a case's numbers: its cases come from its result lists (brivo list)";
  }
  const bool ownNumberBlocks = !model.IPNO().empty() &&
                               std::find(kinds->begin(), kinds->end(), &kNumbers[3]) == kinds->end();
  return name + " builds a case's address from its " + Listed(*kinds, false) +
         (ownNumberBlocks ? ", and only for a case without --ipno" : std::string());
}

std::string AddressNumbersBySite(DataSession& session) {
  std::string text;
  const auto rs = session.Default().executeQuerySql("SELECT ID FROM Site ORDER BY ID");
  for (; rs && !rs->Eof(); rs->MoveNext()) {
    const int32_t site = std::stoi(korm::dal::rowfields::Text(*rs, "ID"));
    std::string what;
    const auto adapter = SiteAdapter(site);
    if (!adapter) {
      what = "no adapter: cannot be downloaded";
    } else if (const auto kinds = AddressNumbers(session, site, *adapter); !kinds) {
      what = "any number: its adapter searches the site for the case";
    } else if (kinds->empty()) {
      what = "none: its cases come from brivo list";
    } else {
      what = Listed(*kinds, true);
    }
    std::string number = std::to_string(site);
    number.resize(std::max<std::size_t>(number.size(), 5), ' ');
    text += "  " + number + " " + what + "\n";
  }
  return text;
}

}  // namespace brivo::host
