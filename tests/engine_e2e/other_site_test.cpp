// A PSS case whose documents the EPO_OPS adapter fetches as its helper,
// through the real controller, worker, parent and helper threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bll/enums.h"
#include "tests/engine_e2e/adapter/scripted_adapter.h"
#include "tests/engine_e2e/engine_world.h"

namespace e2e {
namespace {

constexpr int32_t kPssSite = 2;
constexpr int32_t kWork = brivo::wtDownBasicInf | brivo::wtDownDoc | brivo::wtDownDocFrontPage;

class OtherSiteTest : public EngineWorld {
 protected:
  void SetUp() override {
    EngineWorld::SetUp();
    RegisterScriptedParentServer(kPssSite);
    RegisterScriptedServer({kHelperSite});
    // One parent thread, so the second case meets the helper of the first.
    Exec("UPDATE Site SET MaxThreads = '1', ItemInterval = '100' WHERE ID = 2");
  }
  int Count(const std::string& id, const std::string& status) const {
    const auto it = host->statuses.find(id);
    if (it == host->statuses.end()) return 0;
    return static_cast<int>(std::count(it->second.begin(), it->second.end(), status));
  }
};

TEST_F(OtherSiteTest, TheHelpersFilesAndFailuresLandInTheParentsCase) {
  const std::string fetched = CaseId(1), failed = CaseId(2);
  site.On({"GET", "/doc", "id=" + RouteKey(failed)}, testsupport::Reply::WithStatus(503, "Service Unavailable"));
  struct Row {
    std::string id;
    std::string columns;  // status, document, front page
    std::string errInfo;
    bool document;
  };
  const std::vector<Row> rows{
      {fetched, "8|1|1", "", true},
      {failed, "3|3|1", Text("WN_DownDoc") + ":" + Text("Err_Download") + "\r\n", false},
  };
  const CaseList cases{{fetched, kPssSite}, {failed, kPssSite}};
  Start(cases, kWork);
  // A parent's run is recorded after its final report has reached the host:
  // the wait is for both.
  ASSERT_TRUE(PumpUntil([&] {
    return host->Updates(fetched) == 2 && host->Updates(failed) == 2 && script.Runs(fetched).size() == 2 &&
           script.Runs(failed).size() == 2;
  }));

  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    EXPECT_EQ(Column(row.id, "DownloadStatusID || '|' || DocStatusID || '|' || DocFStatusID"), row.columns);
    EXPECT_EQ(Column(row.id, "IFNULL(ErrInfo, '')"), row.errInfo);
    EXPECT_EQ(Column(row.id, "Name"), "Title " + RouteKey(row.id));  // the parent's own item
    EXPECT_EQ(testsupport::ReadFileBytes(CaseFile(row.id, "DocFrontPage.pdf")),
              "%PDF-1.4 /front " + RouteKey(row.id));
    EXPECT_EQ(testsupport::ReadFileBytes(CaseFile(row.id, "Doc.pdf")),
              row.document ? "%PDF-1.4 /doc " + RouteKey(row.id) : "");
    // The helper's progress reached the host under the parent's case.
    EXPECT_EQ(Count(row.id, Text("WN_ConnectToServer")), 2);
    // Helper first, parent after it.
    const std::vector<int32_t> runs = script.Runs(row.id);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1] & kWork, kWork);  // the parent counts the handed-over items as done
  }
  // Created once on the parent's thread and used for both cases.
  EXPECT_EQ(script.Threads(kHelperSite).size(), 1u);
  EXPECT_EQ(script.Threads(kPssSite).size(), 1u);
}

}  // namespace
}  // namespace e2e
