// The two German result-list walkers over fixture result pages: the
// register's hit table (columns by heading, the next-page button and its
// disabled state, a row without link) and the document search's basket
// (the exact "Next page" link), with pacing and a page that turns
// unreadable.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "tests/adapters/site_rows.h"

namespace {

using namespace brivo;

class DeWalkTest : public adaptertest::WalkWorld {
 protected:
  std::string Fixture(const std::string& site, const std::string& page) {
    return adaptertest::SiteFixture(site, page);
  }
};

TEST_P(DeWalkTest, RegisterHitListOverTwoPages) {
  ThreadAdapterState().g_Site->SetPageInterval("1500");
  ShowPage(Fixture("de_dpma", "results_1.html"), "/DPMAregister/pat/trefferliste");
  const uint32_t before = clock.TickCount();
  WalkWith("clsDE_DPMAServer", wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  ASSERT_EQ(browser->Clicks().size(), 1u);
  EXPECT_NE(browser->Clicks()[0].find("blaetter_eins_vor_0"), std::string::npos);
  EXPECT_GE(clock.TickCount() - before, 1500u);
  EXPECT_EQ(Stored("DE102011000001.4", "AppNO, CountryCode, CaseTypeID, URL, Name"),
            "102011000001.4|DE|2|" + site.Url("/DPMAregister/pat/register?AKZ=1020110000014") + "|NULL");
  EXPECT_EQ(Stored("DE202012000777.0", "AppNO, CaseTypeID"), "202012000777.0|3");
  ASSERT_EQ(controller->reports.size(), 1u);
  EXPECT_EQ(controller->reports[0].ret, wtGetIPList);

  // Page 2: default columns; the third row has no link and ends the page.
  ShowPage(Fixture("de_dpma", "results_2.html"), "/DPMAregister/pat/trefferliste");
  WalkWith("clsDE_DPMAServer", wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_EQ(Count("IPNO IN ('DE102011000002.2', 'DE102011000003.0')"), "2");
  EXPECT_EQ(Count("IPNO IN ('DE102011000004.9', 'DE102011000005.7', 'DE102011000006.5')"), "0");
  EXPECT_EQ(ThreadAdapterState().g_ret, wtFailedGetList);
  ASSERT_EQ(controller->reports.size(), 2u);
  EXPECT_EQ(controller->reports[1].ret, wtFailedGetList);
  EXPECT_EQ(std::count(controller->reports[1].id.begin(), controller->reports[1].id.end(), ';'), 1);
  EXPECT_EQ(browser->Clicks().size(), 1u);
}

TEST_P(DeWalkTest, RegisterRowsGoThroughTheDuplicateRule) {
  ShowPage(Fixture("de_dpma", "results_last.html"), "/DPMAregister/pat/trefferliste");
  WalkWith("clsDE_DPMAServer", wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  WalkWith("clsDE_DPMAServer", wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_EQ(Count("IPNO = 'DE102011000001.4'"), "1");
  // The case found again is not downloaded twice, so the second walk has
  // nothing to report; the last page's button is disabled: never clicked.
  EXPECT_EQ(controller->reports.size(), 1u);
  EXPECT_TRUE(browser->Clicks().empty());
}

TEST_P(DeWalkTest, PageThatTurnsUnreadableIsReportedWithoutClick) {
  for (const auto& [className, site, page] :
       {std::tuple{"clsDE_DPMAServer", "de_dpma", "results_1.html"},
        std::tuple{"clsDE_DEPAServer", "de_depa", "results_1.html"}}) {
    SCOPED_TRACE(className);
    controller->reports.clear();
    ShowPage(Fixture(site, page), "/list");
    browser->AllowReads(5);
    WalkWith(className, wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
    EXPECT_EQ(ThreadAdapterState().g_ret, wtFailedGetList);
    EXPECT_TRUE(browser->Clicks().empty());
    EXPECT_NE(EngineLog().find("GetIPList"), std::string::npos);
  }
}

TEST_P(DeWalkTest, DocumentSearchBasketOverTwoPages) {
  site.On({.path = "/DepatisNet/results_2.html"}, testsupport::Reply::Ok(Fixture("de_depa", "results_2.html")));
  ThreadAdapterState().g_Site->SetPageInterval("800");
  ShowPage(Fixture("de_depa", "results_1.html"), "/DepatisNet/depatisnet?action=trefferliste");
  WalkWith("clsDE_DEPAServer", wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  ASSERT_EQ(browser->Clicks().size(), 1u);
  EXPECT_NE(browser->Clicks()[0].find("results_2.html"), std::string::npos) << browser->Clicks()[0];
  EXPECT_EQ(Stored("DE102013204321A1", "PubNO, Name, CaseTypeID, CountryCode, AppNO, URL"),
            "DE102013204321A1|Hinged widget for doors|99|NULL|NULL|" +
                site.Url("/DepatisNet/depatisnet?action=bibdat&docid=DE102013204321A1"));
  // The row with an empty number goes to the duplicate check, which stores
  // nothing for an empty key; the walk goes on.
  EXPECT_EQ(Stored("US2014123456A1", "Name"), "Hinge assembly");
  EXPECT_EQ(Count("Name = 'Withdrawn document'"), "0");
  ASSERT_EQ(controller->reports.size(), 1u);
  EXPECT_EQ(controller->reports[0].ret, wtGetIPList);

  // Page 2 (default columns): the row without link stops the walk.
  WalkWith("clsDE_DEPAServer", wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_EQ(Stored("EP2345678A1", "Name"), "Door hinge");
  EXPECT_EQ(Count("IPNO IN ('WO2012095123A1', 'JP2014111111A')"), "0");
  EXPECT_EQ(ThreadAdapterState().g_ret, wtFailedGetList);
  EXPECT_EQ(browser->Clicks().size(), 1u);
  ASSERT_EQ(controller->reports.size(), 2u);
  EXPECT_EQ(controller->reports[1].ret, wtFailedGetList);
}

TEST_P(DeWalkTest, PageWithoutTheTableIsLogged) {
  for (const char* className : {"clsDE_DPMAServer", "clsDE_DEPAServer"}) {
    ShowPage("<html><body><p>Session expired</p></body></html>", "/list");
    WalkWith(className, wtGetIPList | wtAutoNextIPList);
    EXPECT_EQ(ThreadAdapterState().g_ret, wtFailedGetList);
    EXPECT_NE(EngineLog().find("objTable Is Nothing;SiteID:7;QueryID:" + adaptertest::kListQuery),
              std::string::npos);
  }
  EXPECT_TRUE(controller->reports.empty());
  EXPECT_TRUE(browser->Clicks().empty());
}

INSTANTIATE_TEST_SUITE_P(Sqlite, DeWalkTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
