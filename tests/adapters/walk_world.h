#pragma once
// The world of the list-walk tests: the business objects on a SQLite
// application database, an adapter thread's state on the test's thread, the
// fake browser on a host thread of its own (reached through WebBrowserMain,
// as a host has it), a listing query with its root, a recording controller,
// the loopback site and a fake clock. The test reads the browser directly
// only while no walk runs.

#include <memory>
#include <string>

#include "engine/adapter_runtime.h"
#include "platform/apartment/apartment_thread.h"
#include "platform/apartment/scoped_apartment.h"
#include "tests/adapters/adapter_fixture.h"
#include "tests/bll/bll_world.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_host_browser.h"
#include "tests/support/fixture_server.h"

namespace adaptertest {

inline const std::string kRootQuery = "{AAAAAAAA-0000-0000-0000-000000000001}";
inline const std::string kListQuery = "{AAAAAAAA-0000-0000-0000-000000000002}";

class WalkWorld : public blltest::BllDbTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The adapter thread works for this site (its row of SiteEnum) instead of
  // the default site 7, so that a walker storing the wrong site shows.
  void UseSite(int32_t siteID) {
    brivo::ThreadAdapterState().g_lngSite = siteID;
    brivo::ThreadAdapterState().g_Site->SetID(std::to_string(siteID));
  }
  // Shows a page in the browser as if loaded from path on the site.
  void ShowPage(const std::string& html, const std::string& path = "/list");
  std::string Count(const std::string& where) {
    return Query("SELECT COUNT(*) FROM CaseInfo WHERE " + where);
  }
  std::string EngineLog() const;
  // Walks the page the browser shows, as the host starts the class's adapter on it.
  void WalkWith(const std::string& className, int32_t workType);
  // The columns ("A, B") of the case stored under ipno, joined by "|".
  std::string Stored(const std::string& ipno, const std::string& columns) {
    return Query("SELECT " + columns + " FROM CaseInfo WHERE IPNO = '" + ipno + "'");
  }

  testsupport::FakeClock clock;
  testsupport::ScopedClock scoped{clock};
  apt::ScopedApartment apartment;
  apt::ApartmentThread hostThread;
  testsupport::FixtureServer site;
  std::shared_ptr<testsupport::FakeHostBrowser> browser = std::make_shared<testsupport::FakeHostBrowser>();
  std::shared_ptr<brivo::WebBrowserMain> browserMain;
  std::shared_ptr<RecordingController> controller = std::make_shared<RecordingController>();
};

}  // namespace adaptertest
