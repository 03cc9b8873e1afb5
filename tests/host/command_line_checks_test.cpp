// Command lines as users get them wrong: an empty directory from an unset
// variable, an option where the subcommand goes, a case ID copied in lower
// case; and the check a wrapper asks before it makes a base directory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "host/base_directory.h"
#include "tests/host/base_sql.h"
#include "tests/host/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/scoped_env.h"

namespace {

using testsupport::ScopedEnv;

using hosttest::Outcome;
using hosttest::RunInProcess;

TEST(CommandLineChecks, RefusalsSayWhatIsMissingInTheRunsLanguage) {
  testsupport::TempDir work;
  const ScopedEnv base("BRIVO_BASE", (work / "base").c_str());
  const struct {
    std::vector<std::string> args;
    std::string refusal;  // how standard error begins
  } cases[] = {
      {{"init", ""}, "brivo init: init needs a directory: '' names none (leave it out for the default one)\n"},
      {{"init", "", "--lang", "zh"}, "brivo init：init 需要一个目录"},
      {{"case", "--lang", "zh"}, "brivo case：'case' 的子命令必须写在所有选项之前：case add, case delete\n"},
      {{"case", "--lang", "en", "add"},
       "brivo case: 'case' takes its subcommand before any option: case add, case delete\n"},
      {{"--lang", "en", "site", "--base", "x"},
       "brivo site: 'site' takes its subcommand before any option: site list, site set, site set-login, site show\n"},
      {{"config", "--user", "u"}, "brivo config: 'config' takes its subcommand before any option: config set-password"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const Outcome o = RunInProcess(c.args);
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.err.rfind(c.refusal, 0), 0u) << o.err;
    EXPECT_EQ(o.err.find("filesystem error"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("unknown command"), std::string::npos) << o.err;
  }
  EXPECT_FALSE(std::filesystem::exists(work / "base"));
}

// IDs are GUIDs, whose letters have no case: one pasted in lower case is
// the same case.
TEST(CommandLineChecks, CaseIDsInAnyLetterCase) {
  testsupport::TempDir work;
  const std::string base = work / "base";
  brivo::host::InitBaseDirectory(base);
  // Cases of a site without adapter: a download ends them in error at once.
  const std::string first = "{0B0B0B0B-0000-4000-8000-0000000000AA}";
  const std::string second = "{0B0B0B0B-0000-4000-8000-0000000000BB}";
  for (const std::string& id : {first, second}) {
    hosttest::ExecInBase(base, "INSERT INTO CaseInfo (ID, SiteID, PubNO, DownloadStatusID, IsDeleted, CreatedBy) "
                               "VALUES ('" + id + "', '90', 'GB2345678', '0', '0', 'brivo')");
  }
  std::string lower = first;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::string mixed = "{0b0B0b0B-0000-4000-8000-0000000000Bb}";

  const Outcome download = RunInProcess({"download", "--base", base, "--items", "basic", lower, mixed});
  EXPECT_EQ(download.err.find("no case with ID"), std::string::npos) << download.err;
  EXPECT_NE(download.out.find("  " + first + "  "), std::string::npos) << download.out;
  EXPECT_NE(download.out.find("  " + second + "  "), std::string::npos) << download.out;

  const Outcome deleted = RunInProcess({"case", "delete", "--base", base, lower});
  EXPECT_EQ(deleted.code, 0) << deleted.err;
  EXPECT_EQ(deleted.out, "Case " + first + " deleted\n");
  EXPECT_EQ(hosttest::ValueInBase(base, "SELECT COUNT(*) FROM CaseInfo WHERE ID = '" + first + "'"), "0");
  const Outcome again = RunInProcess({"case", "delete", "--base", base, lower});
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("no case with ID " + first), std::string::npos) << again.err;
  const Outcome notAnID = RunInProcess({"case", "delete", "--base", base, "{0b0b}"});
  EXPECT_EQ(notAnID.code, 2);
  EXPECT_NE(notAnID.err.find("'{0b0b}' is no case ID"), std::string::npos) << notAnID.err;
}

// scripts/brivo.sh makes the base directory only for a command line brivo
// would run on one: help, a mistyped command, option or value, a command
// without its selection make none. The program's own check says which,
// and reads, makes and prints nothing.
TEST(CommandLineChecks, CheckArgsSaysWhetherTheCommandReadsABase) {
  testsupport::TempDir work;
  const std::string base = work / "base";
  const ScopedEnv env("BRIVO_BASE", base.c_str());
  const ScopedEnv home("HOME", work.path().c_str());
  const struct {
    std::vector<std::string> args;
    bool readsBase;
  } cases[] = {
      {{"cases"}, true},
      {{"--lang", "zh", "cases", "--page", "3"}, true},
      {{"cases", "--page", "99999999999999999999"}, true},
      {{"site", "list"}, true},
      {{"site", "show", "11"}, true},
      {{"case", "add", "--site", "1", "--app", "CN201010123456.7"}, true},
      {{"case", "add", "--site", "11", "--app", "EP 10 123 456.7"}, true},
      // Numbers case add refuses whatever the base holds.
      {{"case", "add", "--site", "1", "--app", "x"}, false},
      {{"case", "add", "--site", "1", "--app", "123"}, false},
      {{"case", "add", "--site", "11", "--app", "WO2010123456"}, false},
      {{"case", "add", "--site", "30", "--reg", "7654321, 7654322"}, false},
      {{"case", "delete", "{0B0B0B0B-0000-4000-8000-0000000000AA}"}, true},
      {{"download", "--all"}, true},
      {{"list", "--site", "30", "--query", "Q", "--url", "http://127.0.0.1:1/"}, true},
      {{"config", "set-password"}, true},
      {{"setting", "show"}, true},
      {{"cases", "--help"}, false},
      {{"case", "add", "--help"}, false},
      {{"cases", "--bogus"}, false},
      {{"case", "bogus"}, false},
      {{"case", "--lang", "zh"}, false},
      {{"cases", "--page", "x"}, false},
      {{"cases", "--page", "0"}, false},
      {{"download"}, false},
      {{"site"}, false},
      {{"frobnicate"}, false},
      {{"init"}, false},
      {{"init", ""}, false},
      {{"--help"}, false},
      {{"--version"}, false},
      {{}, false},
      {{"cases", "--base", ""}, false},
      // The base its first use would make has no file for the language.
      {{"--lang", "xx", "cases"}, false},
      {{"cases", "--lang", "xx"}, false},
      {{"cases", "--lang", "zh_CN"}, true},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    std::vector<std::string> args = {"--check-args"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = RunInProcess(args);
    if (c.readsBase) {
      EXPECT_EQ(o.code, 0) << o.err;
    } else {
      EXPECT_NE(o.code, 0);
    }
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
    EXPECT_FALSE(std::filesystem::exists(base));
    EXPECT_FALSE(std::filesystem::exists(work / ".local"));
  }
  // The program itself, as the script runs it.
  for (const auto& [args, code] : {std::pair{std::vector<std::string>{"--check-args", "cases"}, 0},
                                   std::pair{std::vector<std::string>{"--check-args", "cases", "--help"}, 1}}) {
    const hosttest::ProgramResult r = hosttest::RunProgram(work.path(), args);
    EXPECT_EQ(r.exitCode, code) << r.err;
    EXPECT_EQ(r.out + r.err, "");
  }
  EXPECT_FALSE(std::filesystem::exists(base));
}

}  // namespace
