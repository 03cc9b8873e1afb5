#pragma once
// clsEPOServer: the adapter of the EPO web search pages (site 10).

#include <cstdint>
#include <optional>

#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsEPOServer : public SiteServerBase {
 public:
  clsEPOServer();
};

}  // namespace brivo::adapters
