#pragma once
// clsCNIPRServer: the adapter of the CNIPR patent database (site 5).

#include <cstdint>
#include <optional>
#include <string>

#include "adapters/frame/list_walk.h"
#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsCNIPRServer : public SiteServerBase {
 public:
  clsCNIPRServer();
  std::optional<bool> LoginServer() override;
  // Called by DownBasicInf only; False in every case.
  bool LogoutServer();
  std::optional<bool> GetBasePage() override;
  std::optional<std::string> CaseAddress(const CaseInfo& c) const override;
  bool HasListWalker() const override { return true; }
  // The server (URL) its session starts on, the record page and the login.
  std::vector<std::string_view> NeededSiteFields() const override { return {"URL", "PageURL", "LoginURL"}; }
  std::optional<LoginForm> OwnLoginForm() const override {
    return LoginForm{"USER:PASSWORD, the name and password of your CNIPR account (or the login form's own body, "
                     "NAME=VALUE&...)",
                     [](std::string_view login) { return IsNameColonSecret(login) || login.find('=') != login.npos; },
                     NameColonSecretTrimmed};
  }

 protected:
  bool NeedsReLogin() override { return m_bNeedReLogin; }
  void OnReLogin() override { m_bNeedReLogin = false; }
  void PrepareRun() override { EnsureUserAgent(m_dicHeaders); }
  void GetIPList() override;
  void DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) override;

 protected:
  // Extra request headers; made once and kept for the object's life.
  com::DictionaryRef m_dicHeaders;
  // Set when the site demands a new login; the next run renews the session.
  bool m_bNeedReLogin = false;

 private:
  WalkPacing m_ResultListPacing;  // of GetIPList_ResultList
  WalkPacing m_NavListPacing;     // of GetIPList_NavList
};

}  // namespace brivo::adapters
