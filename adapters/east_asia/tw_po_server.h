#pragma once
// clsTW_POServer: the adapter of the Taiwan office, Chinese pages (site 200).

#include <cstdint>
#include <optional>
#include <string>

#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsTW_POServer : public SiteServerBase {
 public:
  clsTW_POServer();
  std::optional<bool> GetBasePage() override;

 private:
  std::string m_strBaseUrl;  // the page GetBasePage ended on
};

}  // namespace brivo::adapters
