#pragma once
// The CNIPR adapter's test world: the business objects and an adapter
// thread's state with site 5 pointed at the loopback platform, its pages
// served from tests/fixtures/sites/cnipr with "{server}" filled in, and the
// record page as GetBasePage leaves it in g_Doc.

#include <string>

#include "dal/state/library_state.h"
#include "tests/adapters/site_rows.h"

namespace adaptertest {

inline constexpr const char* kCniprClass = "clsCNIPRServer";
inline constexpr const char* kCniprRecordPath = "/search!doDetailSearch.action";

class CniprWorld : public SiteWorld {
 protected:
  void SetUp() override {
    SiteWorld::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    auto& s = brivo::ThreadAdapterState();
    s.g_Site->SetURL(site.Url("/"));
    s.g_Site->SetPageURL(site.Url(kCniprRecordPath));
    Exec("UPDATE SystemConfig SET Value = '" + site.Url("") + "' WHERE NameE = 'CNIPRPictureServer'");
    korm::dal::ThreadState().g_SystemConfigCache.reset();
  }
  // A fixture of the site with the loopback server in place of "{server}".
  std::string Page(const std::string& file) const {
    std::string text = SiteFixture("cnipr", file);
    const std::string mark = "{server}";
    const std::string server = site.Url("");
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + server.size()))
      text.replace(at, mark.size(), server);
    return text;
  }
  void Serve(const std::string& method, const std::string& path, const std::string& file) {
    site.On({.method = method, .path = path}, testsupport::Reply::Ok(Page(file)));
  }
  // The record page in g_Doc, as GetBasePage leaves it.
  void LoadRecord(const std::string& file) {
    html::Document doc;
    doc.Write(Page(file), site.Url(kCniprRecordPath));
    brivo::ThreadAdapterState().g_Doc = doc;
  }
};

}  // namespace adaptertest
