#pragma once
// clsAU_POServer: the adapter of the Australian office search (site 80).

#include <cstdint>

#include "adapters/frame/list_walk.h"
#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsAU_POServer : public SiteServerBase {
 public:
  clsAU_POServer();
  bool HasListWalker() const override { return true; }

 protected:
  void GetIPList() override;
  void DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) override;

 private:
  WalkPacing m_ResultListPacing;  // of GetIPList_ResultList
};

}  // namespace brivo::adapters
