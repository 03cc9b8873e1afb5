#pragma once
// clsUS_APPFTServer: the adapter of the US published-application full-text database (site 31).

#include "adapters/us_commonwealth/us_fulltext_server.h"

namespace brivo::adapters {

class clsUS_APPFTServer : public UsFullTextServer {
 public:
  clsUS_APPFTServer();
};

}  // namespace brivo::adapters
