#pragma once
// clsEPOServer: the adapter of the EPO web search pages (site 10).

#include <cstdint>
#include <string>

#include "adapters/frame/list_walk.h"
#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsEPOServer : public SiteServerBase {
 public:
  clsEPOServer();
  bool HasListWalker() const override { return true; }

  // The publication numbers of a result list from strUrl on, appended to
  // strResult line by line; always False.
  bool GetResultList(int32_t& lngCurWork, const std::string& strUrl, std::string& strResult);

 protected:
  void GetIPList() override;
  void DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) override;

 private:
  WalkPacing m_ListPacing;  // lngTimeBegin, lngTimeEnd of GetIPList
};

}  // namespace brivo::adapters
