#pragma once
// clsCA_CPDServer: the adapter of the Canadian patents database (site 40).

#include <cstdint>

#include "adapters/frame/list_walk.h"
#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsCA_CPDServer : public SiteServerBase {
 public:
  clsCA_CPDServer();
  bool HasListWalker() const override { return true; }

 protected:
  void GetIPList() override;
  void DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) override;

 private:
  WalkPacing m_ResultListPacing;  // of GetIPList_ResultList
};

}  // namespace brivo::adapters
