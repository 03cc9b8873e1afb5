#pragma once
// clsCPRSServer: the adapter of the CPRS retrieval system of the Chinese office (site 7).

#include <cstdint>
#include <optional>

#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsCPRSServer : public SiteServerBase {
 public:
  clsCPRSServer();
  std::optional<bool> GetIPUrl() override;
  std::optional<bool> GetBasePage() override;

 protected:
  void PrepareRun() override { m_dicFirstPages.reset(); }

 private:
  // The first page file of each document DownDoc fetched (file -> title), for the front page.
  com::DictionaryRef m_dicFirstPages;
};

}  // namespace brivo::adapters
