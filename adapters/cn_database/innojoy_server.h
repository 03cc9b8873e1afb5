#pragma once
// clsInnoJoyServer: the adapter of the InnoJoy patent database (site 252).

#include <cstdint>
#include <optional>

#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsInnoJoyServer : public SiteServerBase {
 public:
  clsInnoJoyServer();
  std::optional<bool> GetIPUrl() override;
  std::optional<bool> GetBasePage() override;
};

}  // namespace brivo::adapters
