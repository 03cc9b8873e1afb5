#pragma once
// clsTW_POENServer: the adapter of the Taiwan office, English pages (site 201).

#include "adapters/east_asia/tw_po_server.h"

namespace brivo::adapters {

class clsTW_POENServer : public TwPoSiteServer {
 public:
  clsTW_POENServer();
};

}  // namespace brivo::adapters
