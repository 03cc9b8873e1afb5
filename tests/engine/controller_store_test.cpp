// The controller's database side on a real application database.

#include <gtest/gtest.h>

#include "bll/enums.h"
#include "common/user.h"
#include "engine/controller/dal_case_status_store.h"
#include "engine/controller/ip_download_controller.h"
#include "platform/com/dictionary.h"
#include "tests/engine/controller_fixture.h"
#include "engine/runtime/adapter_state.h"
#include "tests/bll/bll_world.h"

namespace {

// Gives each test a store that works on the test database. The adapter state of the thread is
// filled with the database objects first, and the store is made from the context after that.
class ControllerStoreTest : public blltest::BllDbTest {
 protected:
  void SetUp() override {
    BllDbTest::SetUp();
    // Drops what an earlier test may have left on this thread, so the three references set below
    // are the current ones.
    brivo::ResetThreadAdapterState();
    auto& s = brivo::ThreadAdapterState();
    s.g_Dal = dalMain;
    s.g_DefaultDBHelper = helper;
    s.g_Bll = bllMain;
    store = brivo::MakeDalCaseStatusStore(context);
  }
  void TearDown() override {
    // The store goes first, while the adapter state and the database it was set up with are still
    // there.
    store.reset();
    brivo::ResetThreadAdapterState();
    BllDbTest::TearDown();
  }
  brivo::CaseStatusStoreRef store;
};

// The third argument of SaveStatus has three cases: an empty text clears ErrInfo, nullopt leaves
// it alone, and any other text replaces it. The status is written in each of them.
TEST_P(ControllerStoreTest, WritesStatusesWithoutLoadingTheCase) {
  InsertCase("{c1}", "1", "CN1");
  Exec("UPDATE CaseInfo SET ErrInfo = 'old', DownloadStatusID = '3' WHERE ID = '{c1}'");
  ASSERT_TRUE(store->SaveStatus("{c1}", "2", std::string()));
  // The framework stores an empty text as null.
  EXPECT_EQ(Query("SELECT DownloadStatusID, ErrInfo FROM CaseInfo WHERE ID = '{c1}'"), "2|NULL");
  Exec("UPDATE CaseInfo SET ErrInfo = 'kept' WHERE ID = '{c1}'");
  // With nullopt only the status moves, from 2 to 3; 'kept' must survive.
  ASSERT_TRUE(store->SaveStatus("{c1}", "3", std::nullopt));
  EXPECT_EQ(Query("SELECT DownloadStatusID, ErrInfo FROM CaseInfo WHERE ID = '{c1}'"), "3|kept");
  // The apostrophe would end a plain SQL literal early, so the text has to come back unchanged.
  ASSERT_TRUE(store->SaveStatus("{c1}", "3", "Out of memory: it's short"));
  EXPECT_EQ(Query("SELECT DownloadStatusID, ErrInfo FROM CaseInfo WHERE ID = '{c1}'"), "3|Out of memory: it's short");
  // A quote in an ID reaches the statement only inside a literal.
  store->ExecuteSql("UPDATE CaseInfo SET DownloadStatusID = 1 WHERE ID IN (" + store->GuidLiteral("{c1}") + "," +
                    store->GuidLiteral("x' OR '1'='1") + ")");
  EXPECT_EQ(Query("SELECT DownloadStatusID FROM CaseInfo WHERE ID = '{c1}'"), "1");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM CaseInfo WHERE DownloadStatusID = '1'"), "1");
}

// A case whose row another hand deleted: its state is not written, and the
// store tells it is gone, which a case still there never is.
TEST_P(ControllerStoreTest, TellsACaseWhoseRowIsGone) {
  InsertCase("{c1}", "1", "CN1");
  EXPECT_FALSE(store->CaseGone("{c1}"));
  Exec("DELETE FROM CaseInfo WHERE ID = '{c1}'");
  // A false result alone does not say why the save failed; CaseGone is asked next to tell a
  // deleted row from another failure.
  EXPECT_FALSE(store->SaveStatus("{c1}", "2", std::string()));
  EXPECT_TRUE(store->CaseGone("{c1}"));
  // The refused save must not have put the row back.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM CaseInfo WHERE ID = '{c1}'"), "0");
}

// The limit comes back as text, just as the column holds it. A site without a record raises an
// error and does not return an empty limit.
TEST_P(ControllerStoreTest, ReadsTheSitesThreadLimit) {
  Exec("UPDATE Site SET MaxThreads = '3' WHERE ID = 1");
  EXPECT_EQ(store->MaxThreads(1), "3");
  EXPECT_THROW(store->MaxThreads(12345), com::ComError);
}

// The pause of everything finds what this user started, an empty user too.
TEST_P(ControllerStoreTest, PauseAllFindsTheCasesTheUserStarted) {
  for (const std::string user : {"", "{00000000-0000-0000-0000-0000000000aa}"}) {
    SCOPED_TRACE("user '" + user + "'");
    // Both rounds use the same case ids, so the second one needs an empty table.
    Exec("DELETE FROM CaseInfo");
    InsertCase("{c1}", "1", "CN1");
    InsertCase("{c2}", "1", "CN2");
    // This case has status 0 as well, but another creator. Only a pause that looks at CreatedBy
    // leaves it alone.
    Exec("UPDATE CaseInfo SET DownloadStatusID = '0', CreatedBy = 'someone else' WHERE ID = '{c2}'");
    Exec("UPDATE Site SET MaxThreads = '0' WHERE ID = 1");  // the cases stay queued
    // The context and the Init call below must name the same user.
    context->g_User->ID = user;
    auto controller = std::make_shared<brivo::clsIPDownloadController>();
    controller->SetStore(store);
    controller->Init(std::make_shared<controllertest::RecordingHost>(), base.path(), "App", base.path(), user,
                     "en-US", "", "");
    auto dic = com::Dictionary::Create();
    dic->Add(com::Variant("{c1}"), com::Variant(1));
    controller->StartDownload(dic, brivo::wtDownBasicInf);
    // Starting has written the queued status 0, which the pause must now find.
    EXPECT_EQ(Query("SELECT DownloadStatusID FROM CaseInfo WHERE ID = '{c1}'"), "0");
    controller->PauseAllDownload(nullptr);
    // {c1} has gone from 0 to 1, while {c2} keeps its 0.
    EXPECT_EQ(Query("SELECT ID, DownloadStatusID FROM CaseInfo ORDER BY ID"), "{c1}|1,{c2}|0");
  }
}

INSTANTIATE_TEST_SUITE_P(Sqlite, ControllerStoreTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
