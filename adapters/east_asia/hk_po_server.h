/*
 * Declares the overrides through which the shared base reaches the register: the base page, the
 * case address, the list walk and the download members.
 */
#pragma once
// clsHK_POServer: the adapter of the Hong Kong patents register (site 210).

#include <cstdint>
#include <optional>
#include <string>

#include "adapters/frame/list_walk.h"
#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsHK_POServer : public SiteServerBase {
 public:
  clsHK_POServer();
  std::optional<bool> GetBasePage() override;
  std::optional<std::string> CaseAddress(const CaseInfo& c) const override;
  bool HasListWalker() const override { return true; }
  std::string_view ListNeedsDesktopHost() const override { return kListInFrames; }

 protected:
  void GetIPList() override;
  void DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) override;

 private:
  // Belongs to the adapter and is passed by reference to WalkPage, so pacing state lasts from one
  // GetIPList call to the next.
  WalkPacing m_ResultListPacing;
};

}  // namespace brivo::adapters
