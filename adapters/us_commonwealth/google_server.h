#pragma once
// clsGoogleServer: the adapter of the Google Patents (site 250).

#include <cstdint>
#include <optional>

#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsGoogleServer : public SiteServerBase {
 public:
  clsGoogleServer();
  std::optional<bool> GetBasePage() override;

 protected:
  void PrepareRun() override;

 private:
  // Extra request headers of the adapter's own requests; made by the first run.
  com::DictionaryRef dicRequestHeaders;
  // Layout of the current case page, 0 or 1.
  int32_t lngPageLayout = 0;
};

}  // namespace brivo::adapters
