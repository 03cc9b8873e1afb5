/*
 * Stops a run before it asks a site for work items when that site's adapter offers none of them.
 */
#include "host/site_items.h"

#include <set>
#include <string>

#include "adapters/frame/site_server_base.h"
#include "host/host_texts.h"
#include "host/options.h"
#include "host/site_adapter.h"
#include "host/work_items.h"

namespace brivo::host {

std::optional<int32_t> SiteWorkItems(int32_t site) {
  const com::ObjectRef adapter = SiteAdapter(site);
  const auto* frame = dynamic_cast<const adapters::SiteServerBase*>(adapter.get());
  if (!frame) return std::nullopt;
  return adapters::OfferedWork(frame->Class());
}

void CheckItemsForSites(const std::vector<Selected>& cases, int32_t workType) {
  std::set<int32_t> checked;
  for (const Selected& c : cases) {
    // A site is judged once, at its first case, whose id the refusal names.
    if (!checked.insert(c.site).second) continue;
    const std::optional<int32_t> offered = SiteWorkItems(c.site);
    // Bit masks: one shared bit is enough, so asking 6 of a site offering 4 passes, while asking 2
    // throws. A site without a known offer passes.
    if (!offered || (*offered & workType) != 0) continue;
    throw UsageError(HostText("Host_SiteOffersNoneAsked",
                              {c.id, std::to_string(c.site), WorkItemNames(workType), WorkItemNames(*offered)}));
  }
}

}  // namespace brivo::host
