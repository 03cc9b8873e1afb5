#pragma once
// clsPSSServer: the adapter of the patent search and service system of the Chinese office (site 2).

#include <cstdint>
#include <optional>
#include <string>

#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsPSSServer : public SiteServerBase {
 public:
  clsPSSServer();
  std::optional<bool> GetIPUrl() override;
  std::optional<bool> GetBasePage() override;
  // The reports of its EPO_OPS helper, taken into the current case.
  bool OffersReport() const override { return true; }
  void Report(int32_t lngSite, const std::string& strIPDicOrIPID, int32_t lngRet, int32_t& lngWorkType,
              const std::string& strStatus = "") override;
};

}  // namespace brivo::adapters
