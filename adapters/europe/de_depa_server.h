#pragma once
// clsDE_DEPAServer: the adapter of the German document-search service (DEPATISnet) (site 51).

#include <cstdint>
#include <optional>

#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsDE_DEPAServer : public SiteServerBase {
 public:
  clsDE_DEPAServer();
};

}  // namespace brivo::adapters
