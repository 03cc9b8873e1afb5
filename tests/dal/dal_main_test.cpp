// The entry object: one load per thread, the default helper, the end of
// the thread's state with the last entry object, and independent threads.

#include <gtest/gtest.h>

#include <thread>

#include "common/user.h"
#include "dal/dal_main.h"
#include "dal/state/error_convention.h"
#include "dal/state/library_state.h"
#include "platform/db/sqlite/sqlite_backend.h"
#include "tests/dal/config_fixture.h"
#include "tests/support/com_error.h"

namespace {

using korm::dal::clsDalMain;
using korm::dal::ThreadState;

class DalMain : public daltest::ConfigTest {
 protected:
  void SetUp() override {
    daltest::ConfigTest::SetUp();
    WriteConfig(daltest::SqliteElement("Default", "app.db"));
  }
};

TEST_F(DalMain, LoadsOncePerThread) {
  auto entry = std::make_shared<clsDalMain>();
  entry->Init(context, "KormDal.", "BrivoBll.", "RES");
  const auto broker = ThreadState().g_Broker;
  ASSERT_TRUE(broker);
  const auto helper = entry->GetDBHelper();
  ASSERT_TRUE(helper);
  EXPECT_EQ(helper->Database()->Name(), "Default");
  EXPECT_EQ(entry->GetDBHelper("Default"), helper);
  EXPECT_EQ(entry->GetDBHelper("Nowhere"), nullptr);
  EXPECT_TRUE(entry->SelectConditions());

  // A second Init, even with a broken configuration and another source,
  // keeps the broker; its context object and prefixes take effect.
  std::filesystem::remove(base / "Config/App.xml");
  auto second = std::make_shared<clsDalMain>();
  auto otherContext = std::make_shared<korm::clsCommonMain>();
  EXPECT_NO_THROW(second->Init(otherContext, "X.", "Y.", "nowhere"));
  EXPECT_EQ(ThreadState().g_Broker, broker);
  EXPECT_EQ(ThreadState().g_clsCommon, otherContext);
  EXPECT_EQ(ThreadState().g_dalProjName, "X.");
  EXPECT_EQ(ThreadState().g_bllProjName, "Y.");
  EXPECT_EQ(second->GetDBHelper(), helper);
}

// The metadata is read through one session, not one per query (each new
// session of a file database reads its schema again); the application
// database's bootstrap and attribute settings add at most two more.
TEST_F(DalMain, LoadingReadsTheMetadataThroughOneSession) {
  const uint64_t before = db::sqlite::SessionsOpened();
  auto entry = std::make_shared<clsDalMain>();
  entry->Init(context, "KormDal.", "BrivoBll.", "RES");
  EXPECT_LE(db::sqlite::SessionsOpened() - before, 3u);
}

TEST_F(DalMain, TheLastEntryObjectEndsTheThreadState) {
  auto first = std::make_shared<clsDalMain>();
  auto second = std::make_shared<clsDalMain>();
  first->Init(context, "KormDal.", "BrivoBll.", "RES");
  second->Init(context, "KormDal.", "BrivoBll.", "RES");
  const auto helper = second->GetDBHelper();

  // Ending one entry object leaves the other working.
  first = nullptr;
  EXPECT_TRUE(ThreadState().g_Broker);
  EXPECT_EQ(second->GetDBHelper(), helper);

  second = nullptr;
  EXPECT_FALSE(ThreadState().g_Broker);
  EXPECT_FALSE(ThreadState().g_DefaultDBHelper);
  EXPECT_FALSE(ThreadState().g_SelectConditionDic);
  EXPECT_FALSE(ThreadState().g_clsCommon);
  EXPECT_EQ(ThreadState().g_dalProjName, "KormDal.");

  auto third = std::make_shared<clsDalMain>();
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { third->GetDBHelper(); }), com::kErrObjectNotSet);
  third->Init(context, "KormDal.", "BrivoBll.", "RES");
  ASSERT_TRUE(third->GetDBHelper());
  EXPECT_NE(third->GetDBHelper(), helper);  // loaded again
}

TEST_F(DalMain, AFailedLoadKeepsTheBroker) {
  std::filesystem::remove(base / "Config/App.xml");
  auto entry = std::make_shared<clsDalMain>();
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { entry->Init(context, "KormDal.", "BrivoBll.", "RES"); }),
            korm::dal::DalErrorNumber(20005));
  ASSERT_TRUE(ThreadState().g_Broker);
  WriteConfig(daltest::SqliteElement("Default", "app.db"));
  EXPECT_NO_THROW(entry->Init(context, "KormDal.", "BrivoBll.", "RES"));
  EXPECT_EQ(entry->GetDBHelper(), nullptr);  // not loaded again
}

TEST_F(DalMain, ThreadsLoadAndWriteIndependently) {
  // Each thread has its own context object, broker, database objects and
  // connections over the same database file.
  constexpr int kRows = 25;
  Load("RES");
  korm::dal::AsDBHelper(ThreadState().g_DefaultDBHelper)
      ->executeOtherSql("CREATE TABLE Hits (ID VARCHAR(40) PRIMARY KEY, Thread INT)");
  std::vector<const void*> brokers(2);
  std::vector<std::string> errors(2);
  auto work = [&](int index) {
    try {
      auto threadContext = std::make_shared<korm::clsCommonMain>();
      threadContext->Init(base.path(), "App", base.path());
      auto entry = std::make_shared<clsDalMain>();
      entry->Init(threadContext, "KormDal.", "BrivoBll.", "RES");
      brokers[index] = ThreadState().g_Broker.get();
      const auto helper = entry->GetDBHelper();
      for (int i = 0; i < kRows; ++i) {
        int32_t affected = 0;
        helper->executeOtherSql("INSERT INTO Hits VALUES ('" + threadContext->GetGUID() + "', " +
                                    std::to_string(index) + ")",
                                affected);
        if (affected != 1) throw std::runtime_error("insert affected " + std::to_string(affected));
      }
    } catch (const std::exception& e) {
      errors[index] = e.what();
    }
  };
  std::thread a(work, 0);
  std::thread b(work, 1);
  a.join();
  b.join();
  EXPECT_EQ(errors, (std::vector<std::string>{"", ""}));
  EXPECT_NE(brokers[0], brokers[1]);
  EXPECT_NE(brokers[0], ThreadState().g_Broker.get());
  const auto helper = korm::dal::AsDBHelper(ThreadState().g_DefaultDBHelper);
  EXPECT_EQ(helper->GetFirstFieldValue("SELECT COUNT(*) FROM Hits WHERE Thread = 0"), std::to_string(kRows));
  EXPECT_EQ(helper->GetFirstFieldValue("SELECT COUNT(*) FROM Hits WHERE Thread = 1"), std::to_string(kRows));
}

TEST_F(DalMain, ThreadsStartTogetherOnAFreshDirectory) {
  WriteConfig(daltest::SqliteElement("Default", "fresh/app.db"));
  std::vector<std::string> versions(4);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < versions.size(); ++i) {
    threads.emplace_back([&, i] {
      try {
        auto threadContext = std::make_shared<korm::clsCommonMain>();
        threadContext->Init(base.path(), "App", base.path());
        auto entry = std::make_shared<clsDalMain>();
        entry->Init(threadContext, "KormDal.", "BrivoBll.", "RES");
        versions[i] = entry->GetDBHelper()->GetDBVersion();
      } catch (const std::exception& e) {
        versions[i] = e.what();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(versions, std::vector<std::string>(4, "1.0"));
  // No half-made file is left behind (SQLite may keep its -wal and -shm).
  for (const auto& file : std::filesystem::directory_iterator(base / "fresh")) {
    EXPECT_TRUE(file.path().filename().string().starts_with("app.db")) << file.path();
    EXPECT_EQ(file.path().string().find(".new"), std::string::npos) << file.path();
  }
}

}  // namespace

namespace {

// The shipped configuration template on a fresh base directory: the
// embedded metadata and a new SQLite default database.
TEST(DalMainTemplate, StartsOnAFreshBaseDirectory) {
  testsupport::TempDir base;
  std::filesystem::create_directories(base / "Config");
  std::filesystem::copy_file(std::string(KORM_RESOURCE_DIR) + "/Config/Brivo.xml", base / "Config/Brivo.xml");
  auto context = std::make_shared<korm::clsCommonMain>();
  context->Init(base.path(), "Brivo", base.path());
  {
    auto entry = std::make_shared<clsDalMain>();
    entry->Init(context, "KormDal.", "BrivoBll.", "RES");
    const auto helper = entry->GetDBHelper();
    ASSERT_TRUE(helper);
    EXPECT_TRUE(std::filesystem::exists(base / "Data/Brivo.db"));
    EXPECT_EQ(helper->GetDBVersion(), "1.0");
    EXPECT_EQ(entry->GetUpgradeScriptDic(), nullptr);
  }
  EXPECT_FALSE(ThreadState().g_Broker);
}

}  // namespace
