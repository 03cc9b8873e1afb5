#pragma once
// The one implementation of the two US full-text adapters: each class
// gives its row of the frame tables and its database.

#include <cstdint>
#include <optional>

#include "adapters/frame/list_walk.h"
#include "adapters/frame/site_server_base.h"
#include "adapters/us_commonwealth/us_fulltext_site.h"

namespace brivo::adapters {

class UsFullTextServer : public SiteServerBase {
 public:
  UsFullTextServer(const AdapterClass& cls, UsDatabase database) : SiteServerBase(cls), database_(database) {}
  bool HasListWalker() const override { return true; }
  std::optional<bool> GetBasePage() override;
  std::optional<std::string> CaseAddress(const CaseInfo& c) const override;

 protected:
  void PrepareRun() override;
  void GetIPList() override;
  void DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) override;

  // Extra request headers of the adapter's own requests; made by the first run.
  com::DictionaryRef dicRequestHeaders;

 private:
  UsDatabase database_;
  WalkPacing m_ResultListPacing;  // of GetIPList_ResultList
};

}  // namespace brivo::adapters
