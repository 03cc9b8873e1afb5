#pragma once
// clsKR_POServer: the adapter of the Korean office (site 70).

#include <cstdint>
#include <optional>
#include <string>

#include "adapters/frame/list_walk.h"
#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsKR_POServer : public SiteServerBase {
 public:
  clsKR_POServer();
  std::optional<bool> GetBasePage() override;
  std::optional<std::string> CaseAddress(const CaseInfo& c) const override;
  bool HasListWalker() const override { return true; }
  std::vector<std::string_view> NeededSiteFields() const override { return {"PageURL"}; }

 protected:
  void GetIPList() override;
  void DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) override;

 private:
  std::string m_strBaseUrl;  // the "top" frame of the last base page
  WalkPacing m_ResultListPacing;
};

}  // namespace brivo::adapters
