#pragma once
// clsCPRSServer: the adapter of the CPRS retrieval system of the Chinese office (site 7).

#include <cstdint>
#include <optional>

#include "adapters/frame/chinese_numbers.h"
#include "adapters/frame/list_walk.h"
#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsCPRSServer : public SiteServerBase {
 public:
  clsCPRSServer();
  std::optional<bool> GetIPUrl() override;
  std::optional<bool> GetBasePage() override;
  bool HasListWalker() const override { return true; }
  std::optional<NumberForm> ApplicationNumberForm() const override {
    return NumberForm{kChineseApplicationFormId, IsChineseApplicationNumber, WrittenChineseApplicationNumber};
  }
  std::vector<std::string_view> NeededSiteFields() const override { return {"URL", "PageURL"}; }
  // Its lookup asks by the publication number only for a case whose own
  // number says so ("2"), which no case stored by number has.
  std::vector<IPNOTypeEnum> SearchedNumbers() const override { return {IPNOTypeEnum::IntAppNO}; }

 protected:
  void GetIPList() override;
  void DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) override;

 private:
  WalkPacing m_ResultListPacing;  // of GetIPList_ResultList
};

}  // namespace brivo::adapters
