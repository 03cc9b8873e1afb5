#pragma once
// clsSIPOServer: the adapter of the Chinese patent office case pages (site 1).

#include <cstdint>
#include <optional>

#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsSIPOServer : public SiteServerBase {
 public:
  clsSIPOServer();
};

}  // namespace brivo::adapters
