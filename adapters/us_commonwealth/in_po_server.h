#pragma once
// clsIN_POServer: the adapter of the Indian office search (site 110).

#include <cstdint>
#include <optional>

#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsIN_POServer : public SiteServerBase {
 public:
  clsIN_POServer();
  std::optional<bool> GetBasePage() override;
};

}  // namespace brivo::adapters
