// Case saving on a real application database: plain saves, the case and its
// query link in one transaction, retries, the failure record, the numbering
// of finished cases, result-list records and the cached site table.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "bll/bll_main.h"
#include "bll/enums.h"
#include "bll/query_tree.h"
#include "dal/query/query.h"
#include "engine/runtime/adapter_state.h"
#include "engine/runtime/case_saving.h"
#include "platform/com/error.h"
#include "platform/db/errors.h"
#include "platform/db/server_wait.h"
#include "tests/bll/bll_world.h"
#include "tests/support/fake_clock.h"

namespace {

using brivo::CaseInfo;
namespace mc = brivo::modCommon;

const std::string kRoot = "{AAAAAAAA-0000-0000-0000-000000000001}";
const std::string kList = "{AAAAAAAA-0000-0000-0000-000000000002}";

// A root query with one child; FindQuery fails with E_FAIL while failures remain.
class FakeTree : public brivo::IQueryTree {
 public:
  FakeTree() {
    Add(kRoot, "{00000000-1000-0000-0000-000000000000}");
    Add(kList, kRoot);
  }
  com::ObjectRef FindQuery(const std::string& queryID) const override {
    if (failures > 0) {
      --failures;
      // As a connection raises a call whose server went away.
      if (serverAway) db::CountServerAwayFailure();
      com::Raise(db::kErrUnspecified, "FakeTree", "engine failure");
    }
    const auto it = queries.find(queryID);
    return it == queries.end() ? nullptr : it->second;
  }
  std::string ParentIDOf(const com::Object& query) const override {
    return dynamic_cast<const korm::dal::clsQuery&>(query).ParentID;
  }
  void Add(const std::string& id, const std::string& parent) {
    auto q = std::make_shared<korm::dal::clsQuery>();
    q->ID = id;
    q->ParentID = parent;
    queries[id] = q;
  }
  std::map<std::string, std::shared_ptr<korm::dal::clsQuery>> queries;
  mutable int failures = 0;
  bool serverAway = false;
};

class CaseSavingTest : public blltest::BllDbTest {
 protected:
  void SetUp() override {
    BllDbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    brivo::ResetThreadAdapterState();
    auto& s = brivo::ThreadAdapterState();
    s.g_Common = context;
    s.g_Dal = dalMain;
    s.g_DefaultDBHelper = helper;
    s.g_Bll = bllMain;
    s.g_CaseInfoDBHelper = bllMain->CaseInfoDB();
    s.g_strQueryOrIPID = kList;
    s.Err_SaveIP = "Not saved: ";
    s.Err_SaveIPStaus = "Status not saved: ";
    tree = std::make_shared<FakeTree>();
    brivo::SetQueryTree(tree);
  }
  void TearDown() override {
    brivo::ResetThreadAdapterState();
    BllDbTest::TearDown();
  }

  std::shared_ptr<CaseInfo> NewCase(const std::string& ipno) {
    auto model = std::dynamic_pointer_cast<CaseInfo>(bllMain->CaseInfoCM()->GenerateObj());
    model->SetSiteID("7");
    model->SetIPNO(ipno);
    model->SetName("New " + ipno);
    return model;
  }
  // A case object that holds only its ID, marked as stored.
  std::shared_ptr<CaseInfo> StoredCase(const std::string& id) {
    auto model = std::dynamic_pointer_cast<CaseInfo>(bllMain->CaseInfoCM()->GenerateObj());
    model->SetID(id);
    model->SetPersistent(true);
    model->SetChangedFields(nullptr);
    return model;
  }
  std::string Row(const std::string& id) {
    return Query("SELECT Name, DownloadStatusID, ErrInfo FROM CaseInfo WHERE ID = '" + id + "'");
  }
  std::string Links() { return Query("SELECT QueryID, CaseInfoID, RootQueryID FROM Query_CaseInfo"); }
  std::chrono::milliseconds Waited() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now() - start);
  }

  std::shared_ptr<FakeTree> tree;
  testsupport::FakeClock clock;
  std::chrono::system_clock::time_point start = clock.Now();
  testsupport::ScopedClock scoped{clock};
};

TEST_P(CaseSavingTest, PlainSaveInsertsNewAndUpdatesStoredCases) {
  auto fresh = NewCase("K1");
  ASSERT_TRUE(mc::SaveIP(*fresh, 0));
  EXPECT_TRUE(fresh->Persistent());
  EXPECT_EQ(Row(fresh->ID()), "New K1|NULL|NULL");

  InsertCase("{C1}", "7", "K2");
  auto stored = StoredCase("{C1}");
  stored->SetName("Renamed");
  ASSERT_TRUE(mc::SaveIP(*stored, 0));
  EXPECT_EQ(Query("SELECT Name, IPNO, AppNO FROM CaseInfo WHERE ID = '{C1}'"), "Renamed|K2|A-K2");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Query_CaseInfo"), "0");
}

TEST_P(CaseSavingTest, ModesOutsideTheTableSaveNothing) {
  InsertCase("{C1}", "7", "K1");
  for (int32_t mode : {-1, 4, 99}) {
    auto stored = StoredCase("{C1}");
    stored->SetName("Changed");
    EXPECT_TRUE(mc::SaveIP(*stored, mode)) << mode;
  }
  EXPECT_EQ(Row("{C1}"), "Case {C1}|NULL|NULL");
}

TEST_P(CaseSavingTest, ListModesSaveTheCaseWithItsLinkOnce) {
  auto fresh = NewCase("K1");
  ASSERT_TRUE(mc::SaveIP(*fresh, brivo::intCreate));
  EXPECT_EQ(Row(fresh->ID()), "New K1|NULL|NULL");
  EXPECT_EQ(Links(), kList + "|" + fresh->ID() + "|" + kRoot);

  // The same case again (update and skip) keeps its one link.
  fresh->SetName("Again");
  ASSERT_TRUE(mc::SaveIP(*fresh, brivo::ireUpdate));
  ASSERT_TRUE(mc::SaveIP(*fresh, brivo::ireSkip));
  EXPECT_EQ(Row(fresh->ID()), "Again|NULL|NULL");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Query_CaseInfo"), "1");
  EXPECT_EQ(Waited().count(), 0);
}

TEST_P(CaseSavingTest, ConnectionOpenedByTheCallerStaysOpen) {
  auto database = bllMain->CaseInfoDB()->Database();
  bool opened = database->OpenConnection();
  ASSERT_TRUE(opened);
  auto fresh = NewCase("K1");
  ASSERT_TRUE(mc::SaveIP(*fresh, brivo::intCreate));
  EXPECT_FALSE(database->OpenConnection());  // still the caller's connection
  database->CloseConnection(opened);
  EXPECT_EQ(Links(), kList + "|" + fresh->ID() + "|" + kRoot);
}

TEST_P(CaseSavingTest, FailedLinkLeavesNeitherRowChanged) {
  InsertCase("{C1}", "7", "K1");
  Exec("UPDATE CaseInfo SET Remark = 'kept' WHERE ID = '{C1}'");
  Exec("DROP TABLE Query_CaseInfo");

  auto fresh = NewCase("K2");
  EXPECT_FALSE(mc::SaveIP(*fresh, brivo::intCreate));
  EXPECT_EQ(Query("SELECT COUNT(*) FROM CaseInfo"), "1");

  // A stored case keeps its data; only the failure is recorded, with at
  // most 450 characters of the error's description.
  auto stored = StoredCase("{C1}");
  stored->SetName("Lost");
  EXPECT_FALSE(mc::SaveIP(*stored, brivo::ireUpdate));
  const std::string row = Query("SELECT Name, Remark, DownloadStatusID FROM CaseInfo WHERE ID = '{C1}'");
  EXPECT_EQ(row, "Case {C1}|kept|3");
  const std::string errInfo = Query("SELECT ErrInfo FROM CaseInfo WHERE ID = '{C1}'");
  EXPECT_EQ(errInfo.rfind("Not saved: ", 0), 0u) << errInfo;
  EXPECT_LE(errInfo.size(), std::string("Not saved: ").size() + 450);
}

TEST_P(CaseSavingTest, RetryAfterRollbackSavesCaseAndLinkTogether) {
  tree->failures = 2;
  auto fresh = NewCase("K1");
  ASSERT_TRUE(mc::SaveIP(*fresh, brivo::intCreate));
  EXPECT_EQ(Waited(), std::chrono::milliseconds(10000));
  EXPECT_EQ(Query("SELECT COUNT(*) FROM CaseInfo"), "1");
  EXPECT_EQ(Row(fresh->ID()), "New K1|NULL|NULL");
  EXPECT_EQ(Links(), kList + "|" + fresh->ID() + "|" + kRoot);
}

TEST_P(CaseSavingTest, ThreeRetriesThenTheFailureRecord) {
  InsertCase("{C1}", "7", "K1");
  tree->failures = 100;
  auto stored = StoredCase("{C1}");
  stored->SetName("Lost");
  EXPECT_FALSE(mc::SaveIP(*stored, brivo::intCreate));
  EXPECT_EQ(Waited(), std::chrono::milliseconds(15000));
  EXPECT_EQ(tree->failures, 96);
  EXPECT_EQ(Row("{C1}"), "Case {C1}|3|Not saved: engine failure");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Query_CaseInfo"), "0");

  // A missing root query is no engine failure: no retry.
  tree->failures = 0;
  brivo::ThreadAdapterState().g_strQueryOrIPID = "{unknown}";
  EXPECT_FALSE(mc::SaveIP(*StoredCase("{C1}"), brivo::intCreate));
  EXPECT_EQ(Waited(), std::chrono::milliseconds(15000));
}

// During a run a save whose server went away is the server's failure: its
// open waited already within the run's one bound, so it is not tried again
// on its own, and the case's row is not marked as failed.
TEST_P(CaseSavingTest, AServerAwayDuringARunIsNeitherRetriedNorTheCasesFailure) {
  InsertCase("{C1}", "7", "K1");
  tree->failures = 100;
  tree->serverAway = true;
  const db::ServerWaits run([] { return false; });
  auto stored = StoredCase("{C1}");
  stored->SetName("Lost");
  EXPECT_FALSE(mc::SaveIP(*stored, brivo::intCreate));
  EXPECT_EQ(Waited().count(), 0);
  EXPECT_EQ(tree->failures, 99);
  EXPECT_EQ(Row("{C1}"), "Case {C1}|NULL|NULL");
}

struct FixCase {
  int32_t site;
  std::string status, ipno, appNO, regNO, pubNO, url;
  std::string wantIPNO, wantURL;
};

TEST_P(CaseSavingTest, FixIPNOTable) {
  const FixCase cases[] = {
      {1, "8", "", "cn2020", "", "", "u", "cn2020", "u"},
      {1, "8", "", "2020", "", "", "u", "CN2020", "u"},
      {7, "8", "X", "2020", "", "", "u", "CN2020", "u"},
      {251, "8", "", "CN1", "", "", "u", "CN1", "u"},
      {2, "8", "", "2020", "", "", "u", "2020", "u"},
      {11, "8", "", "EP1", "", "", "u", "EP1", "u"},
      {30, "8", "", "", "7,123,456", "", "u", "7123456", "u"},
      {31, "8", "", "", "", "2020/1", "u", "2020/1", "u"},
      {70, "8", "", "10-1", "", "", "u", "KR10-1", "u"},
      {80, "8", "", "2020", "", "", "u", "AU2020", "u"},
      {201, "8", "", "1", "", "", "u", "TW1", "u"},
      {252, "8", "", "", "", "", "dn=CN1&db=SCPD", "CN1&SCPD", "dn=CN1&db=SCPD"},
      {110, "8", "", "1", "", "", "u", "", ""},
      {999, "8", "", "1", "", "", "u", "", "u"},
      {1, "2", "", "2020", "", "", "u", "", ""},
      {1, "2", "CN9", "2020", "", "", "u", "CN9", "u"},
  };
  auto& s = brivo::ThreadAdapterState();
  for (const FixCase& c : cases) {
    s.g_lngSite = c.site;
    s.g_CaseInfo = NewCase(c.ipno);
    s.g_CaseInfo->SetDownloadStatusID(c.status);
    s.g_CaseInfo->SetAppNO(c.appNO);
    s.g_CaseInfo->SetRegNO(c.regNO);
    s.g_CaseInfo->SetPubNO(c.pubNO);
    s.g_CaseInfo->SetURL(c.url);
    mc::FixIPNO();
    EXPECT_EQ(s.g_CaseInfo->IPNO(), c.wantIPNO) << c.site << " " << c.appNO;
    EXPECT_EQ(s.g_CaseInfo->URL(), c.wantURL) << c.site << " " << c.appNO;
  }
}

TEST_P(CaseSavingTest, ListRecordsAreQueuedOrOnlyStored) {
  auto& s = brivo::ThreadAdapterState();
  com::Dictionary dic;
  s.g_lngWorkType = brivo::wtGetIPList | brivo::wtDownBasicInf;

  auto created = NewCase("K1");
  mc::SaveIPToDic(*created, dic, brivo::intCreate);
  mc::SaveIPToDic(*created, dic, brivo::ireUpdate);
  ASSERT_EQ(dic.Count(), 1u);
  EXPECT_EQ(dic.Item(com::Variant(created->ID())).ToString(), "7");
  EXPECT_EQ(Query("SELECT DownloadStatusID, IsDeleted FROM CaseInfo WHERE ID = '" + created->ID() + "'"), "0|0");

  auto skipped = NewCase("K2");
  mc::SaveIPToDic(*skipped, dic, brivo::ireSkip);
  EXPECT_EQ(Query("SELECT DownloadStatusID FROM CaseInfo WHERE ID = '" + skipped->ID() + "'"), "8");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Query_CaseInfo WHERE CaseInfoID = '" + skipped->ID() + "'"), "1");
  EXPECT_EQ(dic.Count(), 1u);

  // Only listing: stored as finished, not queued.
  s.g_lngWorkType = brivo::wtGetIPList;
  auto listed = NewCase("K3");
  mc::SaveIPToDic(*listed, dic, brivo::intCreate);
  EXPECT_EQ(Query("SELECT DownloadStatusID FROM CaseInfo WHERE ID = '" + listed->ID() + "'"), "8");
  EXPECT_EQ(dic.Count(), 1u);
  EXPECT_EQ(s.g_ret, 0);

  Exec("DROP TABLE Query_CaseInfo");
  mc::SaveIPToDic(*NewCase("K4"), dic, brivo::intCreate);
  EXPECT_EQ(s.g_ret, brivo::wtFailedGetList);
  EXPECT_EQ(dic.Count(), 1u);
}

TEST_P(CaseSavingTest, SiteTableIsReadOncePerHelper) {
  const com::DictionaryRef sites = mc::GetSiteDic();
  ASSERT_TRUE(sites);
  ASSERT_TRUE(sites->Exists(com::Variant("1")));
  EXPECT_TRUE(sites->Item(com::Variant("1")).IsObject());
  Exec("DELETE FROM Site");
  EXPECT_EQ(mc::GetSiteDic(), sites);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, CaseSavingTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
