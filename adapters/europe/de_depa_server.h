#pragma once
// clsDE_DEPAServer: the adapter of the German document-search service (DEPATISnet) (site 51).

#include <cstdint>

#include "adapters/frame/list_walk.h"
#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsDE_DEPAServer : public SiteServerBase {
 public:
  clsDE_DEPAServer();
  bool HasListWalker() const override { return true; }

 protected:
  void GetIPList() override;
  void DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) override;

 private:
  WalkPacing m_Pacing;  // of GetIPList
};

}  // namespace brivo::adapters
