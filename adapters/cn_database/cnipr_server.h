#pragma once
// clsCNIPRServer: the adapter of the CNIPR patent database (site 5).

#include <cstdint>
#include <optional>

#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsCNIPRServer : public SiteServerBase {
 public:
  clsCNIPRServer();
  std::optional<bool> LoginServer() override;
  std::optional<bool> GetBasePage() override;

 protected:
  bool NeedsReLogin() override { return m_bNeedReLogin; }
  void OnReLogin() override { m_bNeedReLogin = false; }
  void PrepareRun() override { EnsureUserAgent(m_dicHeaders); }

 protected:
  // Extra request headers; made once and kept for the object's life.
  com::DictionaryRef m_dicHeaders;
  // Set when the site demands a new login; the next run renews the session.
  bool m_bNeedReLogin = false;
};

}  // namespace brivo::adapters
