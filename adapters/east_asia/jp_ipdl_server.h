#pragma once
// clsJP_IPDLServer: the adapter of the Japanese office (IPDL) (site 60).

#include <cstdint>
#include <optional>
#include <string>

#include "adapters/frame/list_walk.h"
#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsJP_IPDLServer : public SiteServerBase {
 public:
  clsJP_IPDLServer();
  std::optional<bool> GetBasePage() override;
  bool HasListWalker() const override { return true; }
  std::vector<std::string_view> NeededSiteFields() const override { return {"PageURL"}; }
  // The search form takes the number and kind code of the case's key.
  std::vector<IPNOTypeEnum> SearchedNumbers() const override { return {IPNOTypeEnum::intIPNO}; }
  std::string_view ListNeedsDesktopHost() const override { return kListInFrames; }

 protected:
  void GetIPList() override;
  void DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) override;

 private:
  std::string m_strBaseUrl;            // the page GetBasePage ended on
  com::DictionaryRef m_dicFormFields;  // form fields kept for the later posts
  WalkPacing m_PAJPacing;              // of GetIPList_PAJ
};

}  // namespace brivo::adapters
