// The built brivo program driven as a new user would: a base directory, a
// case, its listing, a download that ends in error because its site has no
// adapter, and a stored database password.

#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <thread>

#include "common/common_main.h"
#include "dal/dal_main.h"
#include "tests/host/base_sql.h"
#include "tests/host/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

using hosttest::RunProgram;

class BrivoProgram : public ::testing::Test {
 protected:
  hosttest::ProgramResult Run(const std::vector<std::string>& args, const std::string& stdinText = "") {
    return RunProgram(scratch.path(), args, stdinText);
  }
  testsupport::TempDir scratch;
  testsupport::TempDir work;
  std::string base = work / "base";
};

// The password of a configured database as the configuration loader reads
// it, on a thread of its own so the test's thread keeps no data-access state.
std::string LoadedPassword(const std::string& base, const std::string& database) {
  std::string password;
  std::exception_ptr failure;
  std::thread reader([&] {
    try {
      const auto common = korm::CreateCommonMain(base, "Brivo", base);
      korm::dal::clsDalMain dal;
      dal.Init(common, "KormDal.", "BrivoBll.", "VM");
      const auto helper = dal.GetDBHelper(database);
      if (helper && helper->Database()) password = helper->Database()->getProperty("password");
    } catch (...) {
      failure = std::current_exception();
    }
  });
  reader.join();
  if (failure) std::rethrow_exception(failure);
  return password;
}

TEST_F(BrivoProgram, InitAddListDownloadAndPassword) {
  auto init = Run({"init", base});
  ASSERT_EQ(init.exitCode, 0) << init.err;
  for (const char* file : {"Config/Brivo.xml", "Resources/Languageen-US.xml", "Resources/Languagezh-CN.xml",
                           "Resources/Brivo.dll", "Data/Brivo.db"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(base + "/" + file)) << file;
  }
  EXPECT_TRUE(std::filesystem::is_directory(base + "/LogFile"));

  auto add = Run({"case", "add", "--base", base, "--site", "1", "--app", "CN201010123456.7"});
  ASSERT_EQ(add.exitCode, 0) << add.err;
  const std::string id = add.out.substr(0, add.out.find('\n'));
  ASSERT_EQ(id.size(), 38u) << add.out;

  auto badSite = Run({"case", "add", "--base", base, "--site", "4242", "--app", "1"});
  EXPECT_NE(badSite.exitCode, 0);
  EXPECT_NE(badSite.err.find("no site with number 4242"), std::string::npos) << badSite.err;

  auto listed = Run({"cases", "--base", base});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_NE(listed.out.find(id), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("201010123456.7"), std::string::npos) << "the site's rule drops the CN prefix";
  EXPECT_NE(listed.out.find("Waiting"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("1 of 1 cases"), std::string::npos) << listed.out;

  // GBPO has no site adapter: case add refuses its cases. One stored all
  // the same (an older base directory) ends in error without a text, since
  // the worker cannot create the adapter; the summary shows the engine's log
  // of it, in the user's language. (A site with an adapter would fetch its
  // real host.)
  auto gb = Run({"case", "add", "--base", base, "--site", "90", "--pub", "GB2345678"});
  EXPECT_EQ(gb.exitCode, 1) << gb.out;
  EXPECT_NE(gb.err.find("site 90 has no adapter"), std::string::npos) << gb.err;
  const std::string gbId = "{0B0B0B0B-0000-4000-8000-000000000090}";
  hosttest::ExecInBase(base, "INSERT INTO CaseInfo (ID, SiteID, PubNO, DownloadStatusID, IsDeleted) VALUES ('" +
                             gbId + "', '90', 'GB2345678', '0', '0')");
  const char* savedLocale = std::getenv("LC_ALL");
  const std::string savedLocaleValue = savedLocale ? savedLocale : "";
  setenv("LC_ALL", "en_GB.UTF-8", 1);
  auto download = Run({"download", "--base", base, "--items", "basic,legal", gbId});
  if (savedLocale) {
    setenv("LC_ALL", savedLocaleValue.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  EXPECT_EQ(download.exitCode, 1) << download.out << download.err;
  const auto summary = download.out.find("Summary:");
  ASSERT_NE(summary, std::string::npos) << download.out;
  EXPECT_NE(download.out.find(gbId + "  site 90  Error", summary), std::string::npos) << download.out;
  EXPECT_NE(download.err.find("a case ended in error"), std::string::npos) << download.err;
  EXPECT_NE(download.out.find("the engine's log of this run says:\n      "), std::string::npos) << download.out;
  EXPECT_NE(download.out.find("      Number: 429"), std::string::npos) << download.out;

  auto afterwards = Run({"cases", "--base", base, "--site", "90"});
  EXPECT_NE(afterwards.out.find("Error"), std::string::npos) << afterwards.out;

  // A second database whose password the loader deciphers.
  const std::string config = base + "/Config/Brivo.xml";
  std::string text = testsupport::ReadFileBytes(config);
  text.insert(text.rfind("</Config>"),
              "  <database name=\"Other\" class=\"CMySqlDatabase\">\n"
              "    <parameter name=\"serverName\" value=\"127.0.0.1\"/>\n  </database>\n");
  scratch.Write("config.xml", text);
  std::filesystem::copy_file(scratch / "config.xml", config, std::filesystem::copy_options::overwrite_existing);
  auto stored = Run({"config", "set-password", "--base", base, "--database", "Other"}, "s3cret pass\n");
  ASSERT_EQ(stored.exitCode, 0) << stored.err;
  const std::string written = testsupport::ReadFileBytes(config);
  EXPECT_EQ(written.find("s3cret"), std::string::npos) << "the password is kept enciphered";
  EXPECT_EQ(stored.out.find("s3cret"), std::string::npos);
  EXPECT_NE(written.find("serverName"), std::string::npos) << "the rest of the file stays";
  EXPECT_EQ(LoadedPassword(base, "Other"), "s3cret pass");
  EXPECT_EQ(std::filesystem::status(config).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
      << "the enciphered password is private";

  // A cipher key that is set but mistyped is refused, not replaced by the default.
  setenv("KORM_CIPHER_KEY", "not-a-key", 1);
  auto badKey = Run({"config", "set-password", "--base", base, "--database", "Other"}, "other\n");
  unsetenv("KORM_CIPHER_KEY");
  EXPECT_EQ(badKey.exitCode, 1);
  EXPECT_NE(badKey.err.find("KORM_CIPHER_KEY must be exactly 16 hexadecimal digits"), std::string::npos)
      << badKey.err;
  EXPECT_EQ(LoadedPassword(base, "Other"), "s3cret pass");
}

TEST_F(BrivoProgram, ReportsMistakesOnStandardError) {
  ASSERT_EQ(Run({"init", base}).exitCode, 0);
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{}, "Usage: brivo COMMAND"},
      {{"download", "--base", base, "{not-a-case}"}, "is no case ID"},
      {{"download", "--base", base, "{00000000-0000-0000-0000-000000000001}"}, "no case with ID"},
      {{"config", "set-password", "--base", base}, "no password on standard input"},
      {{"config", "set-password", "--base", base, "--database", "Nope"}, "no database \"Nope\""},
      {{"cases", "--base", work / "missing"}, "run 'brivo init"},
  };
  for (const Case& c : cases) {
    const auto result = Run(c.args);
    EXPECT_NE(result.exitCode, 0) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  // Output that cannot be written is a failure, not a silent success.
  const auto full = RunProgram(scratch.path(), {"site", "list", "--base", base}, "", "/dev/full");
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_NE(full.err.find("cannot write to standard output"), std::string::npos) << full.err;
}

}  // namespace
