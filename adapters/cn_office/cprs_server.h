#pragma once
// clsCPRSServer: the adapter of the CPRS retrieval system of the Chinese office (site 7).

#include <cstdint>
#include <optional>

#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsCPRSServer : public SiteServerBase {
 public:
  clsCPRSServer();
  std::optional<bool> GetIPUrl() override;
  std::optional<bool> GetBasePage() override;
};

}  // namespace brivo::adapters
