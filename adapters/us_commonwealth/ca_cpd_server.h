#pragma once
// clsCA_CPDServer: the adapter of the Canadian patents database (site 40).

#include <cstdint>
#include <optional>

#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsCA_CPDServer : public SiteServerBase {
 public:
  clsCA_CPDServer();
};

}  // namespace brivo::adapters
