// The default data of a new application database, the thread state of the
// business rules, and case servers read from the settings.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "bll/bll_main.h"
#include "bll/bll_state.h"
#include "bll/entities/site.h"
#include "bll/enums.h"
#include "tests/bll/bll_world.h"
#include "tests/db/resource_scripts.h"

namespace {

using DefaultsTest = blltest::BllDbTest;

const int32_t kSites[] = {1, 2, 5, 6, 7, 10, 11, 20, 30, 31, 40, 50, 51, 60, 70, 80, 90, 100, 110, 200, 201, 210,
                          240, 250, 251, 252};

TEST_P(DefaultsTest, EverySiteNumberHasASiteRow) {
  const auto sites = helper->GetPersistentObjectDic("Site", "", "ID");
  ASSERT_EQ(sites->Count(), std::size(kSites));
  size_t i = 0;
  for (const auto& entry : *sites) {
    const auto site = std::dynamic_pointer_cast<brivo::Site>(entry.item.ToObject());
    ASSERT_TRUE(site);
    EXPECT_EQ(site->ID(), std::to_string(kSites[i++]));
    EXPECT_EQ(site->MaxThreads(), "1");
    EXPECT_EQ(site->TimeoutSetting(), "0,120000,120000,120000");
    EXPECT_TRUE(!site->ChangedFields() || site->ChangedFields()->Empty());
  }
  const auto one = helper->GetPersistentObjectDic("Site", "ID=30", "ID");
  ASSERT_EQ(one->Count(), 1u);
  EXPECT_EQ(std::dynamic_pointer_cast<brivo::Site>(one->begin()->item.ToObject())->Name(), "US_PATFT");
}

TEST_P(DefaultsTest, SettingsTheEngineReads) {
  EXPECT_EQ(helper->GetSystemConfig("DFCacheDays"), "-1");
  EXPECT_EQ(helper->GetSystemConfig("SIPOUrlCorrect"), "0");
  EXPECT_EQ(helper->GetSystemConfig("ElecBaseDir"), "");
  std::string files = helper->GetSystemConfig("IPDownloadFiles");
  EXPECT_EQ(std::count(files.begin(), files.end(), '$'), 11);
  EXPECT_EQ(helper->GetSystemConfig("SIPOSearchServer"), "http://211.157.104.87:8080");
}

TEST_P(DefaultsTest, InitBindsTheCaseMapsAndHelper) {
  ASSERT_TRUE(bllMain->CaseInfoCM());
  EXPECT_EQ(bllMain->CaseInfoCM()->Name, "CaseInfo");
  ASSERT_TRUE(bllMain->Query_CaseInfoCM());
  EXPECT_EQ(bllMain->Query_CaseInfoCM()->TableName, "Query_CaseInfo");
  EXPECT_EQ(bllMain->CaseInfoDB(), helper);
}

TEST_P(DefaultsTest, CaseServersComeFromTheSettings) {
  Exec("UPDATE SystemConfig SET Value = 'http://127.0.0.1:9' WHERE NameE = 'SIPOSearchServer'");
  Exec("UPDATE SystemConfig SET Value = '' WHERE NameE = 'AUPOServer'");
  // A server given with a trailing "/" asks no "//" path.
  Exec("UPDATE SystemConfig SET Value = 'HTTP://127.0.0.1:9/us//' WHERE NameE = 'USPatFTServer'");
  brivo::CaseInfo sipo;
  sipo.SetSiteID("1");
  sipo.SetAppNO("200410012345.6");
  EXPECT_EQ(brivo::clsBllMain::GetIPUrl(sipo, ""),
            "http://127.0.0.1:9/sipo/zljs/hyjs-yx-new.jsp?recid=CN200410012345.6&leixin=fmzl");
  brivo::CaseInfo aupo;
  aupo.SetSiteID("80");
  aupo.SetAppNO("1");
  EXPECT_EQ(brivo::clsBllMain::GetIPUrl(aupo, ""),
            "http://pericles.ipaustralia.gov.au/ols/auspat/applicationDetails.do?applicationNo=1");
  brivo::CaseInfo patft;
  patft.SetSiteID("30");
  patft.SetRegNO("7654321");
  const std::string address = brivo::clsBllMain::GetIPUrl(patft, "");
  EXPECT_EQ(address.rfind("HTTP://127.0.0.1:9/us/netacgi/nph-Parser?", 0), 0u) << address;
}

// The command-line host's default rows go with the query tables.
TEST_P(DefaultsTest, TheHostsCaseListIsAStoredQuery) {
  const std::string engine = GetParam() == dbtest::Engine::Sqlite ? "sqlite" : "mariadb";
  const auto dropQueryTables = [&] {
    for (const char* table : {"Query", "QueryConfig", "StatisticsT"}) Exec(std::string("DROP TABLE IF EXISTS ") + table);
  };
  dropQueryTables();
  for (const std::string& script : {"schema/" + engine + "/application_query.sql", "defaults/" + engine + "/host.sql"})
    dbtest::RunScript(*admin, dbtest::ResourceText(script));
  EXPECT_EQ(Query("SELECT Name, FromName, RecordsPerPage FROM Query"), "Cases|CaseInfo|50");
  dropQueryTables();
}

INSTANTIATE_TEST_SUITE_P(Engines, DefaultsTest, KORM_ENGINES);

}  // namespace
