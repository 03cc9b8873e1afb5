#pragma once
// clsEPO_OPSServer: the adapter of the EPO Open Patent Services interface (site 11).

#include <cstdint>
#include <optional>
#include <string>

#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsEPO_OPSServer : public SiteServerBase {
 public:
  clsEPO_OPSServer();
  std::optional<bool> LoginServer() override;
  std::optional<bool> CheckNumber() override;
  std::optional<bool> GetBasePage() override;

 protected:
  void PrepareRun() override;

 private:
  std::string m_strBaseUrl;  // base of every request; Site.URL when empty
  std::string m_strToken;    // access token of the service
  std::string m_strHost;     // Host header value
  // Per-case working lists: image-inquiry answers, request headers, front-page parts.
  com::DictionaryRef m_dicImageDocs;
  com::DictionaryRef m_dicHeaders;
  com::DictionaryRef m_dicFrontPages;
};

}  // namespace brivo::adapters
