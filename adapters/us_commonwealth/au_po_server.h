#pragma once
// clsAU_POServer: the adapter of the Australian office search (site 80).

#include <cstdint>
#include <optional>

#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsAU_POServer : public SiteServerBase {
 public:
  clsAU_POServer();
};

}  // namespace brivo::adapters
