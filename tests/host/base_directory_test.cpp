// A base directory as a new user may break it: each broken form with the
// message that names the file and the problem, init repairing what it can,
// the lock that keeps a second download off a base, and the checks of
// case add and the site list.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "host/base_directory.h"
#include "host/base_directory_lock.h"
#include "host/commands.h"
#include "platform/db/connection.h"
#include "tests/host/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using hosttest::Outcome;

Outcome Brivo(const std::vector<std::string>& args) { return hosttest::RunInProcess(args); }

class BaseDirectoryTest : public ::testing::Test {
 public:
  void SetUp() override { brivo::host::InitBaseDirectory(base); }
  std::string Config() const { return base + "/Config/Brivo.xml"; }
  void SetDatabaseName(const std::string& name) const {
    std::string text = testsupport::ReadFileBytes(Config());
    const std::string from = "value=\"Data/Brivo.db\"";
    text.replace(text.find(from), from.size(), "value=\"" + name + "\"");
    work.Write("base/Config/Brivo.xml", text);
  }

  testsupport::TempDir work;
  std::string base = work / "base";
};

TEST_F(BaseDirectoryTest, BrokenFormsNameTheFileAndTheProblem) {
  const struct {
    const char* name;
    std::function<void(BaseDirectoryTest&)> breakIt;
    std::string message;
  } cases[] = {
      {"empty configuration", [](BaseDirectoryTest& t) { t.work.Write("base/Config/Brivo.xml", ""); },
       "Config/Brivo.xml is empty"},
      {"malformed configuration",
       [](BaseDirectoryTest& t) { t.work.Write("base/Config/Brivo.xml", "<Config><database name=\"Default\">"); },
       "Config/Brivo.xml cannot be read: it is not well-formed XML (line"},
      {"damaged metadata", [](BaseDirectoryTest& t) { t.work.Write("base/Resources/Brivo.dll", "not a database"); },
       "the metadata database " + base + "/Resources/Brivo.dll is damaged"},
      {"missing metadata", [](BaseDirectoryTest& t) { fs::remove(t.base + "/Resources/Brivo.dll"); },
       "Resources/Brivo.dll is missing"},
      {"empty database", [](BaseDirectoryTest& t) { fs::resize_file(t.base + "/Data/Brivo.db", 0); },
       "the database file " + base + "/Data/Brivo.db is empty (0 bytes)"},
      {"missing database", [](BaseDirectoryTest& t) { fs::remove(t.base + "/Data/Brivo.db"); },
       "Data/Brivo.db does not exist; only 'brivo init' creates databases"},
      {"database in a missing folder", [](BaseDirectoryTest& t) { t.SetDatabaseName("Nowhere/Brivo.db"); },
       "Nowhere/Brivo.db is configured in a folder that does not exist"},
      {"log folder that is a file",
       [](BaseDirectoryTest& t) {
         fs::remove_all(t.base + "/LogFile");
         t.work.Write("base/LogFile", "x");
       },
       base + "/LogFile is not a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(base);
    brivo::host::InitBaseDirectory(base);
    c.breakIt(*this);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"cases", "--base", base}, {"download", "--base", base, "--all"},
          {"site", "list", "--base", base}}) {
      const Outcome o = Brivo(args);
      EXPECT_EQ(o.code, 1) << args[0];
      EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
      EXPECT_EQ(o.err.find("_Des"), std::string::npos) << o.err;
      EXPECT_FALSE(fs::exists(base + "/Nowhere")) << "only init creates databases";
    }
  }
}

// A path of exactly length bytes below root, in folders a file system takes.
std::string PathOfLength(const std::string& root, std::size_t length) {
  std::string path = root;
  while (path.size() < length) {
    const std::size_t left = length - path.size();
    // Never a last folder of one byte: "/" alone.
    const std::size_t part = left > 101 ? 100 : (left == 101 ? 99 : left - 1);
    path += "/" + std::string(part, 'd');
  }
  return path;
}

// SQLite opens no file whose path (with its journal's suffix) is longer
// than 512 bytes, and says so only as a file it cannot open: a base whose
// database could not be opened is refused as too long before anything is
// made, and a base moved to such a path is named so, not damaged.
TEST_F(BaseDirectoryTest, APathTooLongForTheDatabaseIsSaidSo) {
  // The database is made as Data/Brivo.db.<20 digits>.new first: 465 bytes
  // leave it room.
  const std::string fits = PathOfLength(work / "a", 465);
  const std::string longer = PathOfLength(work / "b", 466);
  const std::string longest = PathOfLength(work / "c", 600);
  for (const std::string& dir : {longer, longest}) {
    SCOPED_TRACE(dir.size());
    const Outcome o = Brivo({"init", dir});
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_NE(o.err.find("is too long for the embedded database (SQLite)"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("damaged"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("read-only"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(dir));
  }
  const Outcome made = Brivo({"init", fits});
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_EQ(Brivo({"cases", "--base", fits}).code, 0);
  // The same base moved deeper: its metadata database is out of reach.
  const std::string moved = work / std::string(40, 'm');
  fs::rename(work / "a", moved);
  const std::string deeper = moved + fits.substr((work / "a").size());
  const Outcome o = Brivo({"cases", "--base", deeper});
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find("the path " + deeper + "/Resources/Brivo.dll is too long for the embedded database (SQLite)"),
            std::string::npos)
      << o.err;
  EXPECT_EQ(o.err.find("damaged"), std::string::npos) << o.err;
}

TEST_F(BaseDirectoryTest, InitRepairsAnEmptyDatabaseAndMakesItsFolder) {
  fs::resize_file(base + "/Data/Brivo.db", 0);
  ASSERT_EQ(Brivo({"init", base}).code, 0);
  EXPECT_GT(fs::file_size(base + "/Data/Brivo.db"), 0u);
  EXPECT_EQ(Brivo({"cases", "--base", base}).code, 0);

  SetDatabaseName("Elsewhere/Brivo.db");
  const Outcome init = Brivo({"init", base});
  ASSERT_EQ(init.code, 0) << init.err;
  EXPECT_TRUE(fs::is_regular_file(base + "/Elsewhere/Brivo.db"));
  EXPECT_EQ(Brivo({"cases", "--base", base}).code, 0);

  // A damaged metadata database is named as such, not as the database.
  work.Write("base/Resources/Brivo.dll", "garbage");
  const Outcome damaged = Brivo({"init", base});
  EXPECT_EQ(damaged.code, 1);
  EXPECT_NE(damaged.err.find("the metadata database " + base + "/Resources/Brivo.dll is damaged"), std::string::npos)
      << damaged.err;
  fs::remove(base + "/Resources/Brivo.dll");
  EXPECT_EQ(Brivo({"init", base}).code, 0);

  // A configuration init cannot read is reported, not overwritten.
  work.Write("base/Config/Brivo.xml", "<Config");
  const Outcome broken = Brivo({"init", base});
  EXPECT_EQ(broken.code, 1);
  EXPECT_NE(broken.err.find("is not well-formed XML"), std::string::npos) << broken.err;
  EXPECT_EQ(testsupport::ReadFileBytes(Config()), "<Config");
}

// A database the program cannot use is one line naming the file and the
// cause; the long report of the failure goes to the log. One that holds
// none of the system's tables needs init.
TEST_F(BaseDirectoryTest, AnUnusableDatabaseIsOneLine) {
  fs::remove(base + "/Data/Brivo.db");
  {
    db::Connection conn;
    conn.Open("Provider=SQLite;Data Source=" + base + "/Data/Brivo.db");
    conn.Execute("CREATE TABLE Other (A TEXT)");
    conn.Close();
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"cases", "--base", base}, {"case", "add", "--base", base, "--site", "1", "--app", "CN201010123456.7"}}) {
    const Outcome o = Brivo(args);
    EXPECT_EQ(o.code, 1) << args[0];
    EXPECT_EQ(o.err.rfind("brivo " + args[0], 0), 0u) << o.err;
    EXPECT_NE(o.err.find("the database " + base + "/Data/Brivo.db has no tables yet (AttributeConfig is missing); "
                         "run 'brivo init " + base + "' to make them"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
  }
  std::string logged;
  for (const auto& entry : fs::directory_iterator(base + "/LogFile")) logged += testsupport::ReadFileBytes(entry.path());
  EXPECT_NE(logged.find(std::string("S\0e\0l\0e\0c\0t\0", 12)), std::string::npos) << "the statement is logged";
}

// A base directory this account cannot reach says so with the path, not
// that it is missing. A file where a folder belongs fails the same way for
// every account (root too); the permission cases need an account that
// permissions stop, which root is not.
TEST_F(BaseDirectoryTest, UnreachableFilesNameTheCause) {
  fs::remove_all(base + "/Config");
  work.Write("base/Config", "not a folder");
  const Outcome notFolder = Brivo({"cases", "--base", base});
  EXPECT_EQ(notFolder.code, 1);
  EXPECT_NE(notFolder.err.find("the configuration file " + base + "/Config/Brivo.xml cannot be reached: " + base +
                               "/Config is not a folder"),
            std::string::npos)
      << notFolder.err;
  EXPECT_EQ(notFolder.err.find("brivo init"), std::string::npos) << notFolder.err;

  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  fs::remove_all(base);
  brivo::host::InitBaseDirectory(base);
  fs::permissions(base, fs::perms::none);
  const Outcome shut = Brivo({"cases", "--base", base});
  fs::permissions(base, fs::perms::owner_all);
  EXPECT_EQ(shut.code, 1);
  EXPECT_NE(shut.err.find("permission denied: this account may not enter the folder " + base), std::string::npos)
      << shut.err;
  EXPECT_EQ(shut.err.find("is missing"), std::string::npos) << shut.err;

  // A database this account may only read: it cannot be written.
  fs::permissions(base + "/Data/Brivo.db", fs::perms::owner_read);
  fs::permissions(base + "/Data", fs::perms::owner_read | fs::perms::owner_exec);
  const Outcome readOnly = Brivo({"case", "add", "--base", base, "--site", "1", "--app", "CN201010123456.7"});
  fs::permissions(base + "/Data", fs::perms::owner_all);
  fs::permissions(base + "/Data/Brivo.db", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(readOnly.code, 1);
  EXPECT_NE(readOnly.err.find(base + "/Data/Brivo.db"), std::string::npos) << readOnly.err;
  EXPECT_TRUE(readOnly.err.find("cannot be written") != std::string::npos ||
              readOnly.err.find("is read-only") != std::string::npos)
      << readOnly.err;
  EXPECT_EQ(readOnly.err.find("cannot be read"), std::string::npos) << readOnly.err;
}

// The application database holds site logins: only its owner reads it, also
// in a base directory made public by hand or by an older brivo.
TEST_F(BaseDirectoryTest, DataAndConfigurationArePrivate) {
  const auto mode = [](const std::string& path) { return fs::status(path).permissions() & fs::perms::all; };
  const auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(mode(base + "/Data"), fs::perms::owner_all);
    EXPECT_EQ(mode(base + "/Config"), fs::perms::owner_all);
    EXPECT_EQ(mode(base + "/Data/Brivo.db"), fs::perms::owner_read | fs::perms::owner_write);
  };
  check("after init");
  const fs::perms shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                           fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
  for (const char* path : {"/Data", "/Config"}) fs::permissions(base + path, fs::perms::all);
  fs::permissions(base + "/Data/Brivo.db", shared);
  ASSERT_EQ(Brivo({"case", "add", "--base", base, "--site", "1", "--app", "CN201010123456.7"}).code, 0);
  check("after a command wrote the database");
}

TEST_F(BaseDirectoryTest, OneDownloadPerBaseDirectory) {
  {
    // This process holds the base; the program, a second process, is refused.
    const brivo::host::BaseDirectoryLock held = brivo::host::LockBaseDirectory(base, "list");
    EXPECT_THROW(brivo::host::LockBaseDirectory(base, "download"), std::runtime_error);
    testsupport::TempDir scratch;
    const auto second = hosttest::RunProgram(scratch.path(), {"download", "--base", base, "--all"});
    EXPECT_EQ(second.exitCode, 1) << second.out;
    EXPECT_NE(second.err.find("another brivo is working on " + base + " (process " + std::to_string(getpid()) +
                              ", brivo list)"),
              std::string::npos)
        << second.err;
    // list names the run that holds the base before it asks for its first
    // page: an address that does not answer is not what it blames.
    const Outcome list = Brivo({"list", "--base", base, "--site", "30", "--query", "Q", "--url", "http://127.0.0.1:1/"});
    EXPECT_EQ(list.code, 1);
    EXPECT_NE(list.err.find("another brivo is working on " + base), std::string::npos) << list.err;
    EXPECT_EQ(list.err.find("connection"), std::string::npos) << list.err;
    // The holder is said in the words of the run that meets it, whatever
    // the holder's language.
    const auto chinese = hosttest::RunProgram(scratch.path(), {"download", "--base", base, "--all", "--lang", "zh-CN"});
    EXPECT_EQ(chinese.exitCode, 1) << chinese.out;
    EXPECT_NE(chinese.err.find("（进程 " + std::to_string(getpid()) + "，brivo list）"), std::string::npos) << chinese.err;
  }
  // Free again once the holder let go.
  EXPECT_NO_THROW(brivo::host::LockBaseDirectory(base, "download"));
  const Outcome after = Brivo({"download", "--base", base, "--all"});
  EXPECT_EQ(after.code, 0) << after.err;
  EXPECT_NE(after.out.find("No cases to download."), std::string::npos) << after.out;
}

TEST_F(BaseDirectoryTest, CaseAddNormalisesAndRefusesDuplicates) {
  const Outcome added = Brivo({"case", "add", "--base", base, "--site", "1", "--app", "  CN201010123456.7\t"});
  ASSERT_EQ(added.code, 0) << added.err;
  const std::string id = added.out.substr(0, added.out.find('\n'));
  const Outcome listed = Brivo({"cases", "--base", base});
  EXPECT_NE(listed.out.find("201010123456.7 "), std::string::npos) << listed.out;

  const Outcome again = Brivo({"case", "add", "--base", base, "--site", "1", "--app", "CN201010123456.7"});
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("site 1 already has a case with application number 201010123456.7: " + id),
            std::string::npos)
      << again.err;
  // Another site may hold the same number (once its addresses are set).
  for (const char* field : {"PageURL", "LoginURL"})
    ASSERT_EQ(Brivo({"site", "set", "5", field, "http://cnipr.example.org/", "--base", base}).code, 0);
  EXPECT_EQ(Brivo({"case", "add", "--base", base, "--site", "5", "--app", "CN201010123456.7"}).code, 0);

  const Outcome unknown = Brivo({"download", "--base", base, "--site", "4242"});
  EXPECT_EQ(unknown.code, 1);
  EXPECT_NE(unknown.err.find("no site with number 4242"), std::string::npos) << unknown.err;
}

// A case the download could never fetch is refused with what its site needs;
// the help names the number each site builds its address from.
TEST_F(BaseDirectoryTest, CaseAddRefusesCasesThatCanNeverDownload) {
  const struct {
    std::vector<std::string> numbers;
    const char* site;
    const char* message;
  } cases[] = {
      {{"--pub", "GB2345678"}, "90", "site 90 has no adapter"},
      {{"--pub", "RU2345678"}, "100", "site 100 has no adapter"},
      {{"--pub", "EP1234567A1"}, "10", "site 10 builds no address from a case's numbers: its cases come from its "
                                      "result lists (brivo list)"},
      {{"--pub", "CN101234567A"}, "1", "site 1 builds a case's address from its application number (--app)"},
      {{"--app", "CN201010123456.7", "--ipno", "CN201010123457.7"}, "1", "and only for a case without --ipno"},
      // Sites whose adapter builds the address: the adapter's own address step answers.
      {{"--pub", "US7654321B2"}, "250", "site 250 builds a case's address from its own case number (--ipno)"},
      {{"--pub", "US7654321"}, "30", "site 30 builds a case's address from its registration number (--reg)"},
      {{"--reg", "US7654321"}, "31", "site 31 builds a case's address from its publication number (--pub)"},
      {{"--app", "PCT/EP2009/054321", "--ipno", "WO2010012345"}, "20", "site 20 builds no address"},
      {{"--pub", "US7654321"}, "240", "site 240 builds no address"},
      {{"--pub", "1234567", "--ipno", "HK1234567"}, "210", "site 210 builds no address"},
      {{"--pub", "IN123456"}, "110", "site 110 builds a case's address from its application number (--app)"},
      {{"--pub", "KR1020050012345"}, "70", "site 70 builds a case's address from its application number (--app)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"case", "add", "--base", base, "--site", c.site};
    args.insert(args.end(), c.numbers.begin(), c.numbers.end());
    const Outcome o = Brivo(args);
    EXPECT_EQ(o.code, 1) << c.message;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
  }
  EXPECT_EQ(Brivo({"cases", "--base", base}).out.find("Waiting"), std::string::npos) << "nothing was stored";

  // The same sites take a case with the number their address step asks with.
  const std::vector<std::string> accepted[] = {{"--site", "250", "--ipno", "US7654321B2"},
                                               {"--site", "30", "--reg", "7654321"},
                                               {"--site", "30", "--ipno", "D12345"},
                                               {"--site", "31", "--pub", "20100054321"},
                                               {"--site", "110", "--app", "1234/DEL/2005"}};
  for (const auto& numbers : accepted) {
    std::vector<std::string> args{"case", "add", "--base", base};
    args.insert(args.end(), numbers.begin(), numbers.end());
    const Outcome o = Brivo(args);
    EXPECT_EQ(o.code, 0) << numbers[1] << " " << o.err;
  }

  const Outcome help = Brivo({"case", "add", "--help", "--base", base});
  ASSERT_EQ(help.code, 0) << help.err;
  for (const char* line : {"\n  1     --app\n", "\n  10    none: its cases come from brivo list\n",
                           "\n  90    no adapter: cannot be downloaded\n", "\n  80    --app\n",
                           "\n  30    --reg or --ipno of fewer than 7 characters\n", "\n  250   --ipno\n", "\n  20    none: its cases come from brivo list\n",
                           "\n  2     --app\n"}) {
    EXPECT_NE(help.out.find(line), std::string::npos) << line << help.out;
  }
}

TEST_F(BaseDirectoryTest, SiteListShowsNumbersAndNames) {
  const Outcome o = Brivo({"site", "list", "--base", base});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out.rfind("SITE  NAME\n", 0), 0u) << o.out;
  EXPECT_NE(o.out.find("\n1     "), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("\n10    "), std::string::npos) << o.out;
}

}  // namespace
