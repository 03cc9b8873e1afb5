#pragma once
// What the adapters of the two US full-text databases share: their request
// headers, their base page and their list walks.

#include <optional>

#include "adapters/frame/list_walk.h"
#include "adapters/frame/site_server_base.h"
#include "adapters/us_commonwealth/us_fulltext_lists.h"

namespace brivo::adapters {

class UsFullTextServer : public SiteServerBase {
 public:
  UsFullTextServer(const AdapterClass& cls, UsDatabase database) : SiteServerBase(cls), database_(database) {}
  bool HasListWalker() const override { return true; }
  std::optional<bool> GetBasePage() override { return OptionalNotAvailable("GetBasePage"); }

 protected:
  void PrepareRun() override { EnsureUserAgent(dicRequestHeaders); }
  void GetIPList() override { WalkUsFullText(database_, m_ResultListPacing); }

  // Extra request headers of the adapter's own requests; made by the first run.
  com::DictionaryRef dicRequestHeaders;

 private:
  UsDatabase database_;
  WalkPacing m_ResultListPacing;  // of GetIPList_ResultList
};

}  // namespace brivo::adapters
