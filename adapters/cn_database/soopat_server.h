#pragma once
// clsSooPATServer: the adapter of the SooPAT patent database (site 251).

#include <cstdint>
#include <optional>

#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsSooPATServer : public SiteServerBase {
 public:
  clsSooPATServer();
  std::optional<bool> GetBasePage() override;
};

}  // namespace brivo::adapters
