// What the broker writes when a statement misses its row: the debug line and
// the error text name the statement but never a masked value or a password.

#include <gtest/gtest.h>

#include <filesystem>

#include "dal/state/error_convention.h"
#include "dal/state/library_state.h"
#include "platform/text/utf16.h"
#include "tests/dal/runtime_fixture.h"
#include "tests/support/com_error.h"

namespace {

class BrokerDebugLine : public daltest::RuntimeTest {
 protected:
  // Every log file of the test's base directory as text.
  std::string LogText() {
    std::string all;
    const std::filesystem::path folder = std::filesystem::path(base.path()) / "LogFile";
    if (!std::filesystem::exists(folder)) return all;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string bytes = testsupport::ReadFileBytes(entry.path().string());
      all += text::FromUtf16LeBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    return all;
  }
};

TEST_P(BrokerDebugLine, MaskedValuesStayOutOfLogAndErrorText) {
  korm::dal::ThreadState().g_clsCommon->g_LogLevel = korm::llDebug;
  auto item = world->NewItem({{"Name", "plain"}, {"Secret", "hunter22"}});
  item->Save();

  // Someone else saved meanwhile: the UPDATE misses.
  Exec("UPDATE " + table + " SET Concurrency = 5");
  item->SetSecret("swordfish");
  item->SetName("visible");
  const com::ComError error = testsupport::ErrorOf([&] { item->Save(); });
  EXPECT_EQ(error.Number(), korm::dal::DalErrorNumber(korm::dal::kErrUpdateFailed.code));

  const std::string log = LogText();
  EXPECT_NE(log.find(":RecordsAffected:0, getUpdateSqlFor:"), std::string::npos) << log;
  EXPECT_NE(log.find("visible"), std::string::npos) << log;
  EXPECT_NE(log.find("******"), std::string::npos) << log;
  EXPECT_EQ(log.find("swordfish"), std::string::npos) << log;

  // A failing statement's error text carries the statement, masked too.
  Exec("DELETE FROM " + table);
  auto clash = world->NewItem({{"ID", "same"}, {"Secret", "swordfish"}});
  auto first = world->NewItem({{"ID", "same"}});
  first->Save();
  const com::ComError failed = testsupport::ErrorOf([&] { clash->Save(); });
  ASSERT_NE(failed.Number(), 0);
  EXPECT_NE(failed.Description().find("Sql:"), std::string::npos) << failed.Description();
  EXPECT_EQ(failed.Description().find("swordfish"), std::string::npos) << failed.Description();
}

TEST_P(BrokerDebugLine, ColumnsNamedForPasswordsAreMaskedWithoutTheLogSetting) {
  korm::dal::ThreadState().g_clsCommon->g_LogLevel = korm::llDebug;
  for (const std::string column : {"LoginPWD", "OldPassword"}) {
    SCOPED_TRACE(column);
    ASSERT_EQ(world->cm->getAttributeMapByString(column)->LogChanged, 0);
    const std::string secret = "swordfish-" + column;
    auto item = world->NewItem({{"Name", "plain"}, {column, "hunter22"}});
    item->Save();

    Exec("UPDATE " + table + " SET Concurrency = 5");
    item->SetProperty(column, secret);
    item->SetName("visible");
    const std::string logBefore = LogText();
    const com::ComError error = testsupport::ErrorOf([&] { item->Save(); });
    EXPECT_EQ(error.Number(), korm::dal::DalErrorNumber(korm::dal::kErrUpdateFailed.code));
    const std::string line = LogText().substr(logBefore.size());
    EXPECT_NE(line.find(":RecordsAffected:0, getUpdateSqlFor:"), std::string::npos) << line;
    EXPECT_NE(line.find("******"), std::string::npos) << line;
    EXPECT_EQ(line.find(secret), std::string::npos) << line;

    auto first = world->NewItem({{"ID", "same-" + column}});
    first->Save();
    auto clash = world->NewItem({{"ID", "same-" + column}, {column, secret}});
    const com::ComError failed = testsupport::ErrorOf([&] { clash->Save(); });
    ASSERT_NE(failed.Number(), 0);
    EXPECT_NE(failed.Description().find("Sql:"), std::string::npos) << failed.Description();
    EXPECT_EQ(failed.Description().find(secret), std::string::npos) << failed.Description();
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, BrokerDebugLine, KORM_ENGINES);

}  // namespace
