#pragma once
// clsPSSServer: the adapter of the patent search and service system of the Chinese office (site 2).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "adapters/frame/chinese_numbers.h"
#include "adapters/frame/list_walk.h"
#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsPSSServer : public SiteServerBase {
 public:
  clsPSSServer();
  std::optional<bool> GetIPUrl() override;
  std::optional<bool> GetBasePage() override;
  bool HasListWalker() const override { return true; }
  // Its pages are paths on the site's server.
  std::vector<std::string_view> NeededSiteFields() const override { return {"URL"}; }
  std::optional<NumberForm> ApplicationNumberForm() const override {
    return NumberForm{kChineseApplicationFormId, IsChineseApplicationNumber, WrittenChineseApplicationNumber};
  }
  std::optional<std::string> CaseAddress(const CaseInfo& c) const override;
  // The documents come from an EPO_OPS helper adapter; the statuses from its final report.
  bool DownDoc(int32_t lngCurWork) override { return DownByHelper("DownDoc", lngCurWork); }
  bool DownDocFrontPage(int32_t lngCurWork) override { return DownByHelper("DownDocFrontPage", lngCurWork); }
  // The reports of its EPO_OPS helper, taken into the current case.
  bool OffersReport() const override { return true; }
  void Report(int32_t lngSite, const std::string& strIPDicOrIPID, int32_t lngRet, int32_t& lngWorkType,
              const std::string& strStatus = "") override;

 protected:
  void GetIPList() override;
  void DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) override;

 private:
  bool DownByHelper(std::string_view member, int32_t lngCurWork);

  WalkPacing m_ResultListPacing;  // of GetIPList_ResultList
};

}  // namespace brivo::adapters
