#pragma once
// clsUS_PATFTServer: the adapter of the US granted-patent full-text database (site 30).

#include <cstdint>
#include <optional>

#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsUS_PATFTServer : public SiteServerBase {
 public:
  clsUS_PATFTServer();
  std::optional<bool> GetBasePage() override;

 protected:
  void PrepareRun() override;

 private:
  // Extra request headers of the adapter's own requests; made by the first run.
  com::DictionaryRef dicRequestHeaders;
};

}  // namespace brivo::adapters
