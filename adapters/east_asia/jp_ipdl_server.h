#pragma once
// clsJP_IPDLServer: the adapter of the Japanese office (IPDL) (site 60).

#include <cstdint>
#include <optional>
#include <string>

#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsJP_IPDLServer : public SiteServerBase {
 public:
  clsJP_IPDLServer();
  std::optional<bool> GetBasePage() override;

 private:
  std::string m_strBaseUrl;            // the page GetBasePage ended on
  com::DictionaryRef m_dicFormFields;  // form fields kept for the later posts
};

}  // namespace brivo::adapters
