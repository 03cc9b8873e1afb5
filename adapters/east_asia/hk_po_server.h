#pragma once
// clsHK_POServer: the adapter of the Hong Kong patents register (site 210).

#include <cstdint>
#include <optional>

#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsHK_POServer : public SiteServerBase {
 public:
  clsHK_POServer();
  std::optional<bool> GetBasePage() override;
};

}  // namespace brivo::adapters
