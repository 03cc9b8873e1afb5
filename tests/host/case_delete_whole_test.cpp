// `case delete` removes a case and its links to stored queries as one
// write: when the case's own delete fails (here a trigger stands in for a
// stop between the two statements), the links stay with the case.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/base_directory.h"
#include "tests/host/base_sql.h"
#include "tests/host/program_run.h"
#include "tests/host/server_database.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* kLink = "{0C0C0C0C-0000-4000-8000-000000000001}";
constexpr const char* kQuery = "{00000000-0500-0000-0000-000000000001}";

// The ID is the first line the command prints. EXPECT does not end the test, so after a failed add
// the caller goes on with whatever that line holds.
std::string AddedCase(const std::string& base) {
  const hosttest::Outcome added =
      hosttest::RunInProcess({"case", "add", "--base", base, "--site", "1", "--app", "CN201010123456.7"});
  EXPECT_EQ(added.code, 0) << added.err;
  return added.out.substr(0, added.out.find('\n'));
}

// The link's ID is fixed, so a second call on the same database would insert the same ID again.
std::string LinkSql(const std::string& id) {
  return std::string("INSERT INTO Query_CaseInfo (ID, QueryID, CaseInfoID) VALUES ('") + kLink + "', '" + kQuery +
         "', '" + id + "')";
}

TEST(CaseDeleteWhole, AFailedCaseDeleteKeepsItsLinksOnAFile) {
  testsupport::TempDir work;
  const std::string base = work / "base";
  brivo::host::InitBaseDirectory(base);
  const std::string id = AddedCase(base);
  hosttest::ExecInBase(base, LinkSql(id));
  // The trigger blocks CaseInfo alone, so a delete of the links still succeeds. ABORT undoes just
  // the failing statement, not earlier ones in the transaction; the links survive only if the
  // command rolls them back too.
  hosttest::ExecInBase(base, "CREATE TRIGGER held BEFORE DELETE ON CaseInfo BEGIN SELECT RAISE(ABORT, 'held'); END");
  const hosttest::Outcome deleted = hosttest::RunInProcess({"case", "delete", id, "--base", base});
  EXPECT_NE(deleted.code, 0) << deleted.out;
  EXPECT_EQ(hosttest::ValueInBase(base, "SELECT COUNT(*) FROM CaseInfo WHERE ID = '" + id + "'"), "1");
  // This count would be 0 if the links' delete had been committed by itself.
  EXPECT_EQ(hosttest::ValueInBase(base, "SELECT COUNT(*) FROM Query_CaseInfo WHERE CaseInfoID = '" + id + "'"),
            "1");
}

TEST(CaseDeleteWhole, AFailedCaseDeleteKeepsItsLinksOnAServer) {
  KORM_REQUIRE_MARIADB();
  testsupport::TempDir work, scratch;
  const std::string base = work / "base";
  const hosttest::OwnServerDatabase database;
  // The base's cases now live in the server database, so the link, the trigger and the checks go
  // through database; ExecInBase would open the base's SQLite file instead.
  ASSERT_EQ(hosttest::MakeServerHost(base, database.name(), scratch.path()).code, 0);
  const std::string id = AddedCase(base);
  database.Exec(LinkSql(id));
  // An unhandled SIGNAL makes the DELETE fail. It fires per row, so the case must exist for the
  // command to meet it.
  database.Exec(
      "CREATE TRIGGER held BEFORE DELETE ON CaseInfo FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'held'");
  const hosttest::Outcome deleted = hosttest::RunInProcess({"case", "delete", id, "--base", base});
  EXPECT_NE(deleted.code, 0) << deleted.out;
  EXPECT_EQ(database.Query("SELECT COUNT(*) FROM CaseInfo WHERE ID = '" + id + "'"), "1");
  EXPECT_EQ(database.Query("SELECT COUNT(*) FROM Query_CaseInfo WHERE CaseInfoID = '" + id + "'"), "1");
}

}  // namespace
