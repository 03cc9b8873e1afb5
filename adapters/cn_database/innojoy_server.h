#pragma once
// clsInnoJoyServer: the adapter of the InnoJoy patent database (site 252).

#include <cstdint>
#include <optional>

#include "adapters/frame/list_walk.h"
#include "adapters/frame/site_server_base.h"
#include "platform/com/dictionary.h"

namespace brivo::adapters {

class clsInnoJoyServer : public SiteServerBase {
 public:
  clsInnoJoyServer();
  std::optional<bool> GetIPUrl() override;
  std::optional<bool> GetBasePage() override;
  bool HasListWalker() const override { return true; }
  // Its interface is a path on the site's server.
  std::vector<std::string_view> NeededSiteFields() const override { return {"URL"}; }
  // The case's address is built from its application number.
  std::vector<IPNOTypeEnum> SearchedNumbers() const override { return {IPNOTypeEnum::IntAppNO}; }

 protected:
  void GetIPList() override;
  void DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) override;

 private:
  com::DictionaryRef m_dicHeaders;      // the action requests' headers (Referer of the case)
  com::DictionaryRef m_dicSearchReply;  // the case's parsed "Search" reply
  WalkPacing m_ResultListPacing;        // of GetIPList_ResultList
};

}  // namespace brivo::adapters
