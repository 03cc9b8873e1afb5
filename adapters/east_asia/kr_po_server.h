#pragma once
// clsKR_POServer: the adapter of the Korean office (site 70).

#include <cstdint>
#include <optional>
#include <string>

#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsKR_POServer : public SiteServerBase {
 public:
  clsKR_POServer();
  std::optional<bool> GetBasePage() override;

 private:
  std::string m_strBaseUrl;  // the page GetBasePage ended on
};

}  // namespace brivo::adapters
