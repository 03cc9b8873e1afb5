#pragma once
// clsUS_APPFTServer: the adapter of the US published-application full-text database (site 31).

#include <cstdint>
#include <optional>

#include "adapters/frame/list_walk.h"
#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsUS_APPFTServer : public SiteServerBase {
 public:
  clsUS_APPFTServer();
  bool HasListWalker() const override { return true; }
  std::optional<bool> GetBasePage() override;

 protected:
  void PrepareRun() override;
  void GetIPList() override;

 private:
  // Extra request headers of the adapter's own requests; made by the first run.
  com::DictionaryRef dicRequestHeaders;
  WalkPacing m_ResultListPacing;  // of GetIPList_ResultList
};

}  // namespace brivo::adapters
