// Starting an adapter thread: the context objects from the base directory,
// the helper mode told by the controller's type name, and what a second
// start keeps.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bll/enums.h"
#include "common/user.h"
#include "engine/runtime/adapter_state.h"
#include "engine/runtime/mod_common.h"
#include "platform/apartment/scoped_apartment.h"
#include "platform/apartment/thread_id.h"
#include "tests/bll/bll_world.h"

namespace {

namespace mc = brivo::modCommon;

class NamedController : public com::Object {
 public:
  explicit NamedController(std::string name) : name_(std::move(name)) {}
  std::string TypeName() const override { return name_; }

 private:
  std::string name_;
};

class AdapterInitTest : public blltest::BllDbTest {
 protected:
  void SetUp() override {
    BllDbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    brivo::ResetThreadAdapterState();
    // The metadata where the source "VM" looks for it: <base>/Resources/<SysID>.dll.
    std::filesystem::copy_file(base / "Meta.db", base / "Resources/App.dll");
    base.Write("Resources/Languageen.xml",
               "<L><string id=\"WN_DownDoc\" value=\"Full text\"/><string id=\"Err_Description\" value=\"D\"/></L>");
  }
  void TearDown() override {
    brivo::ResetThreadAdapterState();
    BllDbTest::TearDown();
  }
  int32_t Init(const std::string& controllerType, const std::string& proxy) {
    return mc::Init(apt::Proxy::Of(std::make_shared<NamedController>(controllerType)), base.path(), "App",
                    base.path(), "user-7", "en", proxy, "8080");
  }
  static brivo::AdapterState& state() { return brivo::ThreadAdapterState(); }

  apt::ScopedApartment apartment;
};

TEST_P(AdapterInitTest, BuildsTheThreadsContextOnceAndTellsHelpersByTheControllersName) {
  EXPECT_EQ(Init("clsWorkerController", "10.0.0.1"), apt::CurrentThreadId());
  auto& s = state();
  ASSERT_TRUE(s.g_Common && s.g_Dal && s.g_DefaultDBHelper && s.g_Bll && s.g_CaseInfoDBHelper);
  ASSERT_TRUE(s.g_GDIPlus && s.g_Pdf && s.g_SiteProxyDic);
  EXPECT_FALSE(s.g_bOtherSite);
  EXPECT_EQ(s.g_Common->g_User->ID, "user-7");
  EXPECT_EQ(s.g_Common->g_CurrentLangCode, "en");
  EXPECT_EQ(s.WN_DownDoc, "Full text");
  EXPECT_EQ(s.WN_DownFamily, "WN_DownFamily") << "a missing text is its key";
  EXPECT_EQ(s.g_WorkOrder, (std::array<int32_t, 7>{16, 64, 128, 256, 4096, 8192, 32}));

  // A second start on the thread keeps the context and replaces the rest.
  const auto common = s.g_Common;
  const auto dal = s.g_Dal;
  for (const char* parent : {"clsPSSServer", "ClsSomeSERVER"}) {
    Init(parent, "10.0.0.2");
    EXPECT_TRUE(s.g_bOtherSite) << parent;
  }
  EXPECT_EQ(s.g_Common, common);
  EXPECT_EQ(s.g_Dal, dal);
  EXPECT_EQ(s.g_strProxyIP, "10.0.0.2");

  // In list mode an adapter is never a helper.
  s.g_lngWorkType = brivo::wtGetIPList;
  Init("clsPSSServer", "10.0.0.2");
  EXPECT_FALSE(s.g_bOtherSite);
}

TEST_P(AdapterInitTest, TheThreadKeepsItsFileDatabaseSessionOpenUntilClean) {
  Init("clsWorkerController", "");
  const auto database = state().g_DefaultDBHelper->Database();
  EXPECT_FALSE(database->OpenConnection()) << "open since Init";
  // Work inside finds the session open and leaves it so.
  auto site = state().g_DefaultDBHelper->GetPersistentObjectDic("Site", "ID=1", "ID");
  ASSERT_TRUE(site && !site->Empty());
  EXPECT_FALSE(database->OpenConnection());

  mc::Clean();
  bool opened = database->OpenConnection();
  EXPECT_TRUE(opened) << "Clean closed it";
  database->CloseConnection(opened);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, AdapterInitTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
