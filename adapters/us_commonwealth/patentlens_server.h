#pragma once
// clsPatentLensServer: the adapter of the PatentLens (site 240).

#include <cstdint>
#include <optional>

#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsPatentLensServer : public SiteServerBase {
 public:
  clsPatentLensServer();
  std::optional<bool> GetBasePage() override;
};

}  // namespace brivo::adapters
