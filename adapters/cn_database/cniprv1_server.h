#pragma once
// clsCNIPRV1Server: the adapter of the older version of the CNIPR platform (site 6).

#include <cstdint>
#include <optional>

#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsCNIPRV1Server : public SiteServerBase {
 public:
  clsCNIPRV1Server();
  std::optional<bool> GetBasePage() override;
  std::optional<bool> DownXML(int32_t lngCurWork) override;
};

}  // namespace brivo::adapters
