#pragma once
// clsGoogleServer: the adapter of the Google Patents (site 250).

#include <cstdint>
#include <optional>

#include "adapters/frame/list_walk.h"
#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsGoogleServer : public SiteServerBase {
 public:
  clsGoogleServer();
  bool HasListWalker() const override { return true; }
  // The case page and its links are paths on the site's server.
  std::vector<std::string_view> NeededSiteFields() const override { return {"URL"}; }
  std::optional<bool> GetBasePage() override;
  std::optional<std::string> CaseAddress(const CaseInfo& c) const override;

 protected:
  void PrepareRun() override;
  void GetIPList() override;
  void DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) override;

 private:
  void DownAbstractPicture(int32_t lngCurWork, bool& result);
  void DownDocument(int32_t lngCurWork, bool& result);

  // Extra request headers of the adapter's own requests; made by the first run.
  com::DictionaryRef dicRequestHeaders;
  // Layout of the current case page, 0 or 1.
  int32_t lngPageLayout = 0;
  WalkPacing m_ResultListPacing;  // of GetIPList_ResultList
};

}  // namespace brivo::adapters
