#pragma once
// clsTW_POServer: the adapter of the Taiwan office, Chinese pages (site
// 200); the English pages' class (tw_poen_server.h) is the same
// implementation with the other profile.

#include <cstdint>
#include <optional>
#include <string>

#include "adapters/east_asia/tw_po_profile.h"
#include "adapters/frame/list_walk.h"
#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class TwPoSiteServer : public SiteServerBase {
 public:
  TwPoSiteServer(const AdapterClass& cls, const twpo::Profile& profile) : SiteServerBase(cls), profile_(profile) {}
  std::optional<bool> GetBasePage() override;
  bool HasListWalker() const override { return true; }
  std::vector<IPNOTypeEnum> SearchedNumbers() const override { return {IPNOTypeEnum::IntAppNO}; }

 protected:
  void GetIPList() override;
  void DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) override;

 private:
  const twpo::Profile& profile_;
  std::string m_strBaseUrl;  // the detail page GetBasePage ended on
  WalkPacing m_ResultListPacing;
};

class clsTW_POServer : public TwPoSiteServer {
 public:
  clsTW_POServer();
};

}  // namespace brivo::adapters
