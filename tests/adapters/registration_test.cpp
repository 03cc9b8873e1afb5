// Every site of the site-to-adapter table has its adapter class registered
// under its ProgID, named by its class and opening with the five members
// every adapter offers; the optional members are offered where the engine
// calls them.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "adapters/frame/register_adapters.h"
#include "adapters/frame/site_server_base.h"
#include "engine/controller/server_prog_id.h"
#include "engine/runtime/adapter_state.h"
#include "platform/com/class_registry.h"

namespace {

// Checks the site-to-adapter table from both ends. Each row becomes one test, which turns the site
// number into a ProgID, creates the object through the class registry and reads its member list.
// That list is first compared with what the adapter itself answers, then the answers are compared
// with the row's flags. A row with an empty class name expects an empty ProgID and stops there.
// The fixture registers the classes and gives the thread a fresh adapter state before each test.
struct SiteRow {
  int32_t site;
  const char* className;  // empty: no adapter
  bool getBasePage;
  bool loginServer;
  bool getIPUrl;
  std::vector<std::string> own = {};  // members of the class's own
};

// The site numbers of SiteEnum and the optional members the engine calls on each.
const SiteRow kSites[] = {
    {1, "clsSIPOServer", false, false, false},       {2, "clsPSSServer", true, false, true},
    {5, "clsCNIPRServer", true, true, false, {"LogoutServer"}},        {6, "clsCNIPRV1Server", true, false, false},
    {7, "clsCPRSServer", true, false, true},         {10, "clsEPOServer", false, false, false, {"GetResultList"}},
    {11, "clsEPO_OPSServer", true, true, false, {"GetImageDoc"}},     {20, "clsWIPOServer", true, false, false},
    {30, "clsUS_PATFTServer", true, false, false, {"DownDownPatentCitedBy"}},   {31, "clsUS_APPFTServer", true, false, false},
    {40, "clsCA_CPDServer", false, false, false},    {50, "clsDE_DPMAServer", false, false, false},
    {51, "clsDE_DEPAServer", false, false, false},   {60, "clsJP_IPDLServer", true, false, false},
    {70, "clsKR_POServer", true, false, false},      {80, "clsAU_POServer", false, false, false},
    {90, "", false, false, false},                   {100, "", false, false, false},
    {110, "clsIN_POServer", true, false, false},     {200, "clsTW_POServer", true, false, false},
    {201, "clsTW_POENServer", true, false, false},   {210, "clsHK_POServer", true, false, false},
    {240, "clsPatentLensServer", true, false, false}, {250, "clsGoogleServer", true, false, false},
    {251, "clsSooPATServer", true, false, false},    {252, "clsInnoJoyServer", true, false, true},
};

class RegistrationTest : public ::testing::TestWithParam<SiteRow> {
 protected:
  // Runs again for every row, so within one process the registration has to tolerate being
  // repeated.
  void SetUp() override {
    brivo::adapters::RegisterAdapterClasses();
    brivo::ResetThreadAdapterState();
    // Set after the reset so that the empty case belongs to the fresh state; the adapter calls in
    // the test run with it in place.
    brivo::ThreadAdapterState().g_CaseInfo = std::make_shared<brivo::CaseInfo>();
  }
  // The state is per thread and outlives a test, so without this the case would carry over to
  // whatever runs next on the thread.
  void TearDown() override { brivo::ResetThreadAdapterState(); }
};

TEST_P(RegistrationTest, SiteHasItsAdapterClass) {
  const SiteRow& row = GetParam();
  const std::string progId = brivo::modCommon::GetServerProgID(row.site);
  if (std::string(row.className).empty()) {
    EXPECT_EQ(progId, "");
    return;
  }
  // Site 2, for example, must give "BrivoServer.clsPSSServer". The checks here are fatal because
  // the later steps need a created object.
  ASSERT_EQ(progId, std::string("BrivoServer.") + row.className);
  ASSERT_TRUE(com::ClassRegistry::Instance().IsRegistered(progId));
  const auto object = com::CreateObject(progId);
  EXPECT_EQ(object->TypeName(), row.className);
  // Borrowed from object, which must stay alive as long as adapter is used.
  auto* adapter = dynamic_cast<brivo::clsSiteServer*>(object.get());
  ASSERT_NE(adapter, nullptr);

  const auto members = object->Members();
  const char* thin[] = {"Init", "SetProxy", "ChangeLanguage", "BeginWork", "DoWork"};
  // Twelve is the five opening members plus the seven Down members; stopping here also keeps the
  // indexing below within bounds.
  ASSERT_GE(members.size(), 12u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(members[i].name, thin[i]);

  // Every member after those five is one the class answers for: the seven
  // Down members in interface order, an optional member exactly when the
  // class offers it, and the class's own members; none twice.
  std::vector<std::string> rest;
  for (size_t i = 5; i < members.size(); ++i) rest.push_back(members[i].name);
  const std::vector<std::string> down = {"DownBasicInf",         "DownAbstractPic", "DownLawStatus",   "DownPatentFamily",
                                         "DownDownPatentCiting", "DownDoc",         "DownDocFrontPage"};
  // Filtering keeps the list's order, so one comparison catches a missing, misplaced or repeated
  // Down member.
  std::vector<std::string> downSeen;
  for (const std::string& name : rest)
    if (std::ranges::find(down, name) != down.end()) downSeen.push_back(name);
  EXPECT_EQ(downSeen, down);
  // An optional without a value means the class does not offer the member.
  const bool basePage = adapter->GetBasePage().has_value();
  const bool login = adapter->LoginServer().has_value();
  const bool ipUrl = adapter->GetIPUrl().has_value();
  const bool checkNumber = adapter->CheckNumber().has_value();
  // One answer decides two names below: DownXML and ReplaceXsl must appear together or not at all.
  const bool codedXml = adapter->DownXML(brivo::wtDownXmlDoc).has_value();
  const std::pair<std::string, bool> optional[] = {
      {"GetBasePage", basePage},  {"LoginServer", login},   {"GetIPUrl", ipUrl},
      {"CheckNumber", checkNumber}, {"DownXML", codedXml}, {"ReplaceXsl", codedXml},
      {"Report", adapter->OffersReport()},
  };
  for (const auto& [name, offered] : optional)
    EXPECT_EQ(std::ranges::count(rest, name), offered ? 1 : 0) << name;
  // The reverse direction: a listed name must be accounted for. LogoutServer of site 5 passes only
  // through row.own, which permits a name but does not demand it.
  for (const std::string& name : rest) {
    const bool known = std::ranges::find(down, name) != down.end() ||
                       std::ranges::any_of(optional, [&](const auto& o) { return o.first == name; }) ||
                       std::ranges::find(row.own, name) != row.own.end();
    EXPECT_TRUE(known) << name;
    EXPECT_EQ(std::ranges::count(rest, name), 1) << name;
  }

  // The checks above only hold the class to its own answers. A class that lost both a member and
  // its answer would pass them and fail here.
  EXPECT_EQ(basePage, row.getBasePage);
  EXPECT_EQ(login, row.loginServer);
  EXPECT_EQ(ipUrl, row.getIPUrl);
  // These three are tied to single sites instead of table columns, so another adapter offering one
  // needs a change here.
  EXPECT_EQ(checkNumber, row.site == 11);
  EXPECT_EQ(codedXml, row.site == 6);
  EXPECT_EQ(adapter->OffersReport(), row.site == 2);
}

INSTANTIATE_TEST_SUITE_P(Sites, RegistrationTest, ::testing::ValuesIn(kSites),
                         [](const ::testing::TestParamInfo<SiteRow>& info) {
                           // Yields names such as Site11; test names must be unique, so a site
                           // number may appear in only one row.
                           return "Site" + std::to_string(info.param.site);
                         });

}  // namespace
