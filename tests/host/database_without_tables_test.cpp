// A base pointed at a database that has no tables yet (the element written
// and the password stored, the second init not run): every command that
// reads it names init as the next step, not the first table it missed.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "tests/host/program_run.h"
#include "tests/host/server_database.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/temp_dir.h"

namespace {

using hosttest::Outcome;
using hosttest::RunInProcess;

void WriteConfig(const std::string& base, const std::string& database) {
  std::ofstream(base + "/Config/Brivo.xml", std::ios::binary | std::ios::trunc)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<Config LangCode=\"en-US:English|zh-CN:简体中文\" LogLevel=\"15\" SysID=\"\" SysVer=\"1.0\" WebServer=\"\">\n"
      << database << "</Config>\n";
}

// Each command that reads the base, refused with the same line.
void ExpectInitNamed(const std::string& base, const std::string& database) {
  const std::vector<std::vector<std::string>> commands = {
      {"cases"},
      {"case", "add", "--site", "1", "--app", "CN201010123456.7"},
      {"download", "--all"},
      {"site", "show", "1"},
      {"site", "list"},
  };
  for (std::vector<std::string> args : commands) {
    SCOPED_TRACE(args[0] + " " + args.back());
    args.insert(args.end(), {"--base", base});
    const Outcome o = RunInProcess(args);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_NE(o.err.find(": the database " + database + " has no tables yet (AttributeConfig is missing); run 'brivo init " +
                         base + "' to make them\n"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(o.err.find("doesn't exist"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("no such table"), std::string::npos) << o.err;
  }
  const Outcome zh = RunInProcess({"cases", "--base", base, "--lang", "zh"});
  EXPECT_NE(zh.err.find("数据库 " + database + " 还没有数据表（缺少 AttributeConfig）；请运行 'brivo init " + base + "'"),
            std::string::npos)
      << zh.err;
}

TEST(DatabaseWithoutTables, ASqliteFileWithoutTablesNamesInit) {
  testsupport::TempDir work;
  const std::string base = work / "base";
  ASSERT_EQ(RunInProcess({"init", base}).code, 0);
  // A database file, not empty, that holds no table.
  {
    db::Connection conn;
    conn.Open("Provider=SQLite;Data Source=" + base + "/Data/Other.db");
    conn.Execute("PRAGMA user_version = 7");
    conn.Close();
  }
  WriteConfig(base,
              "  <database name=\"Default\" class=\"CSqliteDatabase\">\n"
              "    <parameter name=\"name\" value=\"Data/Other.db\"/>\n"
              "  </database>\n");
  ExpectInitNamed(base, base + "/Data/Other.db");
  // Nothing was made in it.
  const auto conn = std::make_shared<db::Connection>();
  conn->Open("Provider=SQLite;Data Source=" + base + "/Data/Other.db");
  db::Recordset rs;
  rs.Open("SELECT COUNT(*) FROM sqlite_master", conn);
  EXPECT_EQ(rs.Fields().Item(0).Value().ToString(), "0");
  conn->Close();
  // The step named mends it.
  const Outcome init = RunInProcess({"init", base});
  EXPECT_EQ(init.code, 0) << init.err;
  EXPECT_EQ(RunInProcess({"cases", "--base", base}).code, 0);
}

// A SQLite base that lost a table is named with what it lacks, by init and
// by every command, as a server database that lost one is; init does not
// call it ready.
TEST(DatabaseWithoutTables, ASqliteFileThatLostTablesNamesThem) {
  testsupport::TempDir work;
  const std::string base = work / "base";
  ASSERT_EQ(RunInProcess({"init", base}).code, 0);
  {
    db::Connection conn;
    conn.Open("Provider=SQLite;Data Source=" + base + "/Data/Brivo.db");
    conn.Execute("DROP TABLE CaseInfo");
    conn.Execute("DROP TABLE Favorite");
    conn.Close();
  }
  const std::string lacks = " holds only some of the application tables (missing: CaseInfo, Favorite); an earlier "
                            "creation was interrupted or the database belongs to another program: empty it, or name an "
                            "empty database, and run ";
  const Outcome init = RunInProcess({"init", base});
  EXPECT_EQ(init.code, 1) << init.out;
  EXPECT_EQ(init.out.find("ready"), std::string::npos) << init.out;
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"init"}, {"cases"}, {"case", "add", "--site", "1", "--app", "CN201010123456.7"}, {"download", "--all"}}) {
    SCOPED_TRACE(args[0]);
    args.insert(args.end(), {"--base", base});
    const Outcome o = RunInProcess(args);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_NE(o.err.find("the database " + base + "/Data/Brivo.db" + lacks + "'brivo init " + base + "' again"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(o.err.find("no such table"), std::string::npos) << o.err;
  }
  // In the run's language, by init as by the others.
  for (const char* command : {"init", "cases"}) {
    SCOPED_TRACE(command);
    const Outcome o = RunInProcess({command, "--base", base, "--lang", "zh"});
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_NE(o.err.find("只有部分应用数据表（缺少：CaseInfo"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("holds only"), std::string::npos) << o.err;
  }
}

TEST(DatabaseWithoutTables, AnEmptyServerDatabaseNamesInit) {
  testsupport::TempDir work;
  const std::string base = work / "base";
  const hosttest::OwnServerDatabase database;
  const testsupport::MariaDbServer& server = testsupport::TestMariaDb();
  ASSERT_EQ(RunInProcess({"init", base}).code, 0);
  WriteConfig(base, "  <database name=\"Default\" class=\"CMySqlDatabase\">\n"
                    "    <parameter name=\"serverName\" value=\"" + server.host + "\"/>\n"
                    "    <parameter name=\"portNumber\" value=\"" + std::to_string(server.port) + "\"/>\n"
                    "    <parameter name=\"databaseName\" value=\"" + database.name() + "\"/>\n"
                    "    <parameter name=\"userName\" value=\"" + server.user + "\"/>\n"
                    "  </database>\n");
  const auto stored = hosttest::RunProgram(work.path(), {"config", "set-password", "--base", base}, server.password + "\n");
  ASSERT_EQ(stored.exitCode, 0) << stored.err;
  ExpectInitNamed(base, "Default");
  // The step named mends it.
  ASSERT_EQ(RunInProcess({"init", base}).code, 0);
  EXPECT_EQ(RunInProcess({"cases", "--base", base}).code, 0);
}

}  // namespace
