// List mode: the rows of the grid in which the host lists the service's
// results, stored as cases by their publication numbers.

#include <string>
#include <vector>

#include "adapters/europe/epo_ops_server.h"
#include "bll/patent_number.h"
#include "engine/adapter_runtime.h"
#include "platform/text/utf16.h"

namespace brivo::adapters {

namespace {

enum Cell { kName, kAppNO, kPubNO };

std::string TrimmedUpper(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  std::string out = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  for (char& ch : out) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return out;
}

GridSite MakeGridSite() {
  GridSite site;
  site.className = "clsEPO_OPSServer";
  site.sleepLabel = "GetIPList_NavList";
  site.columns = {"Name", "AppNO", "PubNO"};
  site.keyOf = [](const std::vector<std::string>& cells) { return TrimmedUpper(cells[kPubNO]); };
  site.keyType = ToInt(IPNOTypeEnum::IntPubNO);
  site.fill = [](CaseInfo& tmpP, const std::string& key, const std::vector<std::string>& cells) {
    tmpP.SetIPNO(key);
    // The service's form of the number, in the order its office prints it,
    // a Korean one with the right its publication names.
    tmpP.SetAppNO(ApplicationTheServiceWrote(TrimmedUpper(cells[kAppNO]), key));
    tmpP.SetName(cells[kName]);
  };
  site.failedRowText = [](const std::vector<std::string>& cells) {
    return "AppNO:" + cells[kAppNO] + ", PubNO:" + cells[kPubNO];
  };
  return site;
}

}  // namespace

void clsEPO_OPSServer::GetIPList() {
  static const GridSite site = MakeGridSite();
  WalkGrid(site, m_pacing);
}

}  // namespace brivo::adapters
