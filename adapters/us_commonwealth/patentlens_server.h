#pragma once
// clsPatentLensServer: the adapter of the PatentLens (site 240).

#include <cstdint>
#include <optional>
#include <string>

#include "adapters/frame/list_walk.h"
#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsPatentLensServer : public SiteServerBase {
 public:
  clsPatentLensServer();
  bool HasListWalker() const override { return true; }
  std::optional<bool> GetBasePage() override;
  std::optional<std::string> CaseAddress(const CaseInfo& c) const override;

 protected:
  void GetIPList() override;
  void DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) override;

 private:
  void DownBasic(int32_t lngCurWork, bool& result);
  void DownDocument(int32_t lngCurWork, bool& result);

  WalkPacing m_ResultListPacing;  // of GetIPList_ResultList
};

}  // namespace brivo::adapters
