#pragma once
// clsDE_DPMAServer: the adapter of the German patent office register (site 50).

#include <cstdint>
#include <optional>

#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsDE_DPMAServer : public SiteServerBase {
 public:
  clsDE_DPMAServer();
};

}  // namespace brivo::adapters
