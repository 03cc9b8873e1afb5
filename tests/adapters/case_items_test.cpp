// A case driven through the engine's per-case driver by an adapter on the
// frame: the basic item whose saved page the host stops returns False, and
// no later item runs; the case ends finished by the stop.

#include <gtest/gtest.h>

#include <vector>

#include "tests/adapters/site_rows.h"

namespace {

using namespace brivo;

const adapters::AdapterClass kProbe{"clsProbeServer", 20, adapters::ReLogin::kFlagOnly, 0,
                                    {"GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus",
                                     "DownPatentFamily", "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"}};

// Reads nothing: its basic item ends as a real one does, the others mark their bits.
class ProbeServer : public adapters::SiteServerBase {
 public:
  ProbeServer() : SiteServerBase(kProbe) {}
  std::optional<bool> GetBasePage() override { return true; }
  std::vector<int32_t> called;

 protected:
  void DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) override {
    called.push_back(memberBit);
    if (memberBit == wtDownBasicInf) {
      result = adapters::FinishBasicInf(lngCurWork);
    } else {
      modCommon::SetWorkDone(lngCurWork);
    }
  }
};

class CaseItemsTest : public adaptertest::SiteWorld {};

TEST_P(CaseItemsTest, SavedPageStoppedEndsTheCase) {
  const std::string id = context->GetGUID();
  InsertCase(id, "20", "WO2010123456");
  auto& s = ThreadAdapterState();
  s.g_lngSite = 20;
  s.g_Site.reset();
  s.g_strQueryOrIPID = id;
  s.g_lngWorkType = wtDownBasicInf | wtDownLawStatus | wtSaveHtmlPage;
  s.g_WorkOrder = {wtDownBasicInf, wtDownLawStatus, wtDownFamily, wtDownCited, wtDownDoc, wtDownDocFrontPage,
                   wtDownAbstractPic};
  controller->answerTo = "[WN_SaveHtmlPage]";
  const auto probe = std::make_shared<ProbeServer>();
  probe->DoWork();
  EXPECT_EQ(probe->called, std::vector<int32_t>{wtDownBasicInf});
  EXPECT_EQ(Query("SELECT DownloadStatusID FROM CaseInfo WHERE ID = '" + id + "'"), "8");
  ASSERT_FALSE(controller->reports.empty());
  EXPECT_EQ(controller->reports.back().ret & wtDownLawStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, CaseItemsTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
