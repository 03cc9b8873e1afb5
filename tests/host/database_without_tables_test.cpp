// A base pointed at a database that has no tables yet (the element written
// and the password stored, the second init not run), or one that lost some:
// every command that reads it names init as the next step, not the first
// table it missed, and init makes what is missing.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// A base whose database lost some tables after a case was stored (a SQLite
// file or a server database): every command that meets a missing table
// names them and init as the way that keeps the cases; init adds only them,
// the case is still there and the next command works. exec runs a
// statement on the database, named as init and the commands name it.
void ExpectLostTablesAdded(const std::string& base, const std::string& database, const std::string& said,
                           const std::function<void(const std::string&)>& exec) {
  const Outcome added = RunInProcess({"case", "add", "--site", "1", "--app", "CN201010123456.7", "--base", base});
  ASSERT_EQ(added.code, 0) << added.err;
  exec("DROP TABLE Site");
  exec("DROP TABLE Favorite");
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"site", "show", "1"}, {"site", "list"}, {"case", "add", "--site", "1", "--app", "CN201010654321.5"}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    args.insert(args.end(), {"--base", base});
    const Outcome o = RunInProcess(args);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_NE(o.err.find("the database " + database +
                         " holds only some of the application tables (missing: Site, Favorite); run 'brivo init " +
                         base + "' to add them; the cases it holds are kept"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(o.err.find("empty it"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("no such table"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("doesn't exist"), std::string::npos) << o.err;
  }
  const Outcome zh = RunInProcess({"site", "list", "--base", base, "--lang", "zh"});
  EXPECT_EQ(zh.code, 1) << zh.out;
  EXPECT_NE(zh.err.find("只有部分应用数据表（缺少：Site、Favorite）；请运行 'brivo init " + base + "' 补上它们，其中的案件会保留"),
            std::string::npos)
      << zh.err;

  // The step named adds the tables, with the sites' default rows.
  const Outcome init = RunInProcess({"init", base});
  EXPECT_EQ(init.code, 0) << init.err;
  EXPECT_NE(init.out.find("Database \"" + said + "\": missing tables added: Site, Favorite\n"), std::string::npos)
      << init.out;
  EXPECT_NE(init.out.find("ready"), std::string::npos) << init.out;
  const Outcome cases = RunInProcess({"cases", "--base", base});
  EXPECT_EQ(cases.code, 0) << cases.err;
  EXPECT_NE(cases.out.find(" 201010123456.7 "), std::string::npos) << cases.out;
  const Outcome site = RunInProcess({"site", "show", "1", "--base", base});
  EXPECT_EQ(site.code, 0) << site.err;
  const Outcome second = RunInProcess({"case", "add", "--site", "1", "--app", "CN201010654321.5", "--base", base});
  EXPECT_EQ(second.code, 0) << second.err;
  // Nothing is missing now: nothing said.
  const Outcome again = RunInProcess({"init", base});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(again.out.find("missing tables added"), std::string::npos) << again.out;
}

TEST(DatabaseWithoutTables, ASqliteFileThatLostTablesGetsThemBackWithItsCases) {
  testsupport::TempDir work;
  const std::string base = work / "base";
  ASSERT_EQ(RunInProcess({"init", base}).code, 0);
  const std::string file = base + "/Data/Brivo.db";
  ExpectLostTablesAdded(base, file, file, [&](const std::string& sql) {
    db::Connection conn;
    conn.Open("Provider=SQLite;Data Source=" + file);
    conn.Execute(sql);
    conn.Close();
  });
}

TEST(DatabaseWithoutTables, AServerDatabaseThatLostTablesGetsThemBackWithItsCases) {
  KORM_REQUIRE_MARIADB();
  testsupport::TempDir work;
  testsupport::TempDir scratch;
  const std::string base = work / "base";
  const hosttest::OwnServerDatabase database;
  ASSERT_EQ(hosttest::MakeServerHost(base, database.name(), scratch.path()).code, 0);
  ExpectLostTablesAdded(base, "Default", "Default", [&](const std::string& sql) { database.Exec(sql); });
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
