#pragma once
// clsSooPATServer: the adapter of the SooPAT patent database (site 251).

#include <cstdint>
#include <optional>
#include <string>

#include "adapters/frame/chinese_numbers.h"
#include "adapters/frame/list_walk.h"
#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsSooPATServer : public SiteServerBase {
 public:
  clsSooPATServer();
  std::optional<bool> GetBasePage() override;
  std::optional<std::string> CaseAddress(const CaseInfo& c) const override;
  bool HasListWalker() const override { return true; }
  // Its pages are paths on the site's server.
  std::vector<std::string_view> NeededSiteFields() const override { return {"URL"}; }
  std::optional<NumberForm> ApplicationNumberForm() const override {
    return NumberForm{kChineseApplicationFormId, IsChineseApplicationNumber, WrittenChineseApplicationNumber};
  }

 protected:
  void GetIPList() override;
  void DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) override;

 private:
  WalkPacing m_ResultListPacing;  // of GetIPList_ResultList
};

}  // namespace brivo::adapters
