#pragma once
// clsCNIPRV1Server: the adapter of the older version of the CNIPR platform (site 6).

#include <cstdint>
#include <optional>
#include <string>

#include "adapters/cn_database/cniprv1_site.h"
#include "adapters/frame/list_walk.h"
#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsCNIPRV1Server : public SiteServerBase {
 public:
  clsCNIPRV1Server();
  std::optional<bool> GetBasePage() override;
  std::optional<std::string> CaseAddress(const CaseInfo& c) const override;
  std::optional<bool> DownXML(int32_t lngCurWork) override;
  // Points an unpacked XML part at the stylesheet copy beside it; its
  // errors reach the caller. Always False, as DownXML does not look.
  bool ReplaceXsl(std::string& strFileName);
  bool HasListWalker() const override { return true; }
  std::string_view ListNeedsDesktopHost() const override { return kListInFrames; }

 protected:
  void GetIPList() override;
  void DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) override;

 private:
  cniprv1::StoredRequest m_Request;  // m_strDetailUrl, m_strPostData
  WalkPacing m_ResultListPacing;     // of GetIPList_ResultList
};

}  // namespace brivo::adapters
