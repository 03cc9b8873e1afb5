#pragma once
// clsTW_POENServer: the adapter of the Taiwan office, English pages (site 201).

#include <cstdint>
#include <optional>
#include <string>

#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsTW_POENServer : public SiteServerBase {
 public:
  clsTW_POENServer();
  std::optional<bool> GetBasePage() override;

 private:
  std::string m_strBaseUrl;  // the page GetBasePage ended on
};

}  // namespace brivo::adapters
