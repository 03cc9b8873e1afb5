#pragma once
// clsSIPOServer: the adapter of the Chinese patent office case pages (site 1).

#include <cstdint>
#include <optional>

#include "adapters/frame/chinese_numbers.h"
#include "adapters/frame/list_walk.h"
#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsSIPOServer : public SiteServerBase {
 public:
  clsSIPOServer();
  bool HasListWalker() const override { return true; }
  std::optional<NumberForm> ApplicationNumberForm() const override {
    return NumberForm{kChineseApplicationFormId, IsChineseApplicationNumber, WrittenChineseApplicationNumber};
  }

 protected:
  void GetIPList() override;
  void DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) override;

 private:
  WalkPacing m_ResultListPacing;  // of GetIPList
};

}  // namespace brivo::adapters
