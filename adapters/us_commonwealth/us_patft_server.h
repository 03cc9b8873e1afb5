#pragma once
// clsUS_PATFTServer: the adapter of the US granted-patent full-text database (site 30).

#include <cstdint>

#include "adapters/us_commonwealth/us_fulltext_server.h"

namespace brivo::adapters {

class clsUS_PATFTServer : public UsFullTextServer {
 public:
  clsUS_PATFTServer();
  // The documents that cite the case into CitedBy; run by the citations item.
  bool DownDownPatentCitedBy(int32_t lngCurWork);

 protected:
  void DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) override;
};

}  // namespace brivo::adapters
