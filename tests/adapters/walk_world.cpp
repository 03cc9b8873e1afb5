/*
 * Builds and clears the thread-wide state that list-walk tests run against. SetUp fills that state
 * from the base fixture's objects and installs a two-entry query tree; WalkWith then creates an
 * adapter by class name and runs it on the test's own thread. TearDown empties the state and the
 * tree before the base fixture goes.
 */
#include "tests/adapters/walk_world.h"

#include <map>

#include "bll/query_tree.h"
#include "dal/query/query.h"
#include "tests/support/log_file.h"

namespace adaptertest {
namespace {

// The listing query and its root.
class TwoQueries : public brivo::IQueryTree {
 public:
  TwoQueries() {
    // No entry has this parent ID, so a climb from kListQuery through kRootQuery ends with
    // FindQuery returning null.
    Add(kRootQuery, "{00000000-1000-0000-0000-000000000000}");
    Add(kListQuery, kRootQuery);
  }
  com::ObjectRef FindQuery(const std::string& queryID) const override {
    const auto it = queries_.find(queryID);
    return it == queries_.end() ? nullptr : it->second;
  }
  std::string ParentIDOf(const com::Object& query) const override {
    // The reference cast throws std::bad_cast for an object of another class.
    return dynamic_cast<const korm::dal::clsQuery&>(query).ParentID;
  }

 private:
  void Add(const std::string& id, const std::string& parent) {
    auto q = std::make_shared<korm::dal::clsQuery>();
    q->ID = id;
    q->ParentID = parent;
    queries_[id] = q;
  }
  std::map<std::string, std::shared_ptr<korm::dal::clsQuery>> queries_;
};

}  // namespace

void WalkWorld::SetUp() {
  BllDbTest::SetUp();
  // A skip or fatal failure in the base SetUp returns only from that function, so it must be
  // checked here before its objects are used.
  if (IsSkipped() || HasFatalFailure()) return;
  brivo::ResetThreadAdapterState();
  auto& s = brivo::ThreadAdapterState();
  s.g_Common = context;
  s.g_Dal = dalMain;
  s.g_DefaultDBHelper = helper;
  s.g_Bll = bllMain;
  s.g_CaseInfoDBHelper = bllMain->CaseInfoDB();
  s.g_strQueryOrIPID = kListQuery;
  s.g_lngSite = 7;
  s.g_Site = std::make_shared<brivo::Site>();
  // Same site as g_lngSite; UseSite changes the two together.
  s.g_Site->SetID("7");
  s.g_Controller = apt::Proxy::Of(controller);
  MarkTexts(s);
  brivo::adapters::RegisterAdapterClasses();
  brivo::SetQueryTree(std::make_shared<TwoQueries>());
  browserMain = std::make_shared<brivo::WebBrowserMain>(browser);
  // The browser lives on the host's thread; hooks that run there must not
  // read the adapter thread's state.
  s.g_WebBrowserMain = hostThread.apartment().Call([&] { return apt::Proxy::Of(browserMain); });
}

void WalkWorld::TearDown() {
  brivo::ResetThreadAdapterState();
  brivo::SetQueryTree(nullptr);
  BllDbTest::TearDown();
}

void WalkWorld::ShowPage(const std::string& html, const std::string& path) { browser->Show(html, site.Url(path)); }

void WalkWorld::WalkWith(const std::string& className, int32_t workType) {
  auto adapter = CreateAdapter(className);
  // A failed assertion leaves only this function; the calling test goes on.
  ASSERT_TRUE(adapter && adapter->HasListWalker()) << className;
  brivo::ThreadAdapterState().g_lngWorkType = workType;
  adapter->DoWork();
}

std::string WalkWorld::EngineLog() const { return testsupport::ReadRunLog(base.path(), "BrivoServer"); }

}  // namespace adaptertest
