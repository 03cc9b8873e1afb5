#pragma once
// clsUS_PATFTServer: the adapter of the US granted-patent full-text database (site 30).

#include "adapters/us_commonwealth/us_fulltext_server.h"

namespace brivo::adapters {

class clsUS_PATFTServer : public UsFullTextServer {
 public:
  clsUS_PATFTServer();
};

}  // namespace brivo::adapters
