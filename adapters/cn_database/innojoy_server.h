#pragma once
// clsInnoJoyServer: the adapter of the InnoJoy patent database (site 252).

#include <cstdint>
#include <optional>

#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsInnoJoyServer : public SiteServerBase {
 public:
  clsInnoJoyServer();
  std::optional<bool> GetIPUrl() override;
  std::optional<bool> GetBasePage() override;

 protected:
  void PrepareRun() override { m_dicFirstPages.reset(); }

 private:
  // The first page file of each document DownDoc fetched (file -> title), for the front page.
  com::DictionaryRef m_dicFirstPages;
};

}  // namespace brivo::adapters
