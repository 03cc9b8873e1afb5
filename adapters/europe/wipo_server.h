#pragma once
// clsWIPOServer: the adapter of the WIPO patent search pages (site 20).

#include <cstdint>
#include <optional>
#include <string>

#include "adapters/frame/list_walk.h"
#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsWIPOServer : public SiteServerBase {
 public:
  clsWIPOServer();
  std::optional<bool> GetBasePage() override;
  std::optional<std::string> CaseAddress(const CaseInfo& c) const override;
  bool HasListWalker() const override { return true; }

 protected:
  bool NeedsReLogin() override;
  void OnReLogin() override { m_bRenewSession = false; }
  void PrepareRun() override;
  void GetIPList() override;
  void DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) override;

 protected:
  // Headers of every page fetch; made by the first run and kept.
  com::DictionaryRef m_dicHeaders;
  // Set when the base page asked for a new session; taken by the next run.
  bool m_bRenewSession = false;

 private:
  WalkPacing m_ResultListPacing;  // of GetIPList_ResultList
};

}  // namespace brivo::adapters
