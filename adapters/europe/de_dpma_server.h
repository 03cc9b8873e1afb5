#pragma once
// clsDE_DPMAServer: the adapter of the German patent office register (site 50).

#include <cstdint>

#include "adapters/frame/list_walk.h"
#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsDE_DPMAServer : public SiteServerBase {
 public:
  clsDE_DPMAServer();
  bool HasListWalker() const override { return true; }

 protected:
  void GetIPList() override;
  void DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) override;

 private:
  WalkPacing m_Pacing;  // of GetIPList
};

}  // namespace brivo::adapters
