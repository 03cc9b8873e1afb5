// The command line of brivo in-process: mistakes in options, the help of
// every command, the work items, and a second init that keeps the data.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "bll/enums.h"
#include "host/base_directory.h"
#include "host/commands.h"
#include "host/options.h"
#include "host/work_items.h"
#include "tests/host/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

using hosttest::Outcome;

Outcome Brivo(const std::vector<std::string>& args) { return hosttest::RunInProcess(args); }

struct UsageCase {
  std::vector<std::string> args;
  const char* message;
};

TEST(BrivoCommandLine, MistakesAreUsageErrors) {
  const UsageCase cases[] = {
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"case", "remove"}, "unknown command 'case remove'"},
      {{"init", "--nope"}, "unknown option --nope"},
      {{"init", "a", "b"}, "init takes one directory"},
      {{"init", "-x"}, "'-x' looks like an option"},
      {{"init", "a", "--base", "b"}, "give the directory once"},
      {{"case", "add"}, "option --site is required"},
      {{"case", "add", "--site", "x1"}, "--site needs a whole number"},
      {{"case", "add", "--site", "1"}, "give at least one number"},
      {{"case", "add", "--site", "1", "--app", " \t "}, "option --app needs a number"},
      {{"case", "add", "--site", "1", "--pub", "EP1\x01"}, "option --pub holds a control character"},
      {{"case", "add", "--site", "1", "--reg", "12\n34"}, "option --reg holds a control character"},
      {{"site", "list", "extra"}, "unexpected argument 'extra'"},
      {{"cases", "--site"}, "option --site needs a value"},
      {{"cases", "--page", "0"}, "--page counts from 1"},
      {{"cases", "extra"}, "unexpected argument 'extra'"},
      {{"download"}, "choose the cases"},
      {{"download", "--all", "--site", "1"}, "choose the cases"},
      {{"download", "--all", "--items", "basic,nope"}, "unknown work item 'nope'"},
      {{"download", "--all", "--items", ""}, "unknown work item ''"},
      {{"download", "--all", "--proxy", "hostonly"}, "--proxy needs HOST:PORT"},
      {{"download", "--all", "--proxy", "h:70000"}, "port from 1 to 65535"},
      {{"download", "--all=yes"}, "--all takes no value"},
      {{"config", "set-password", "--password", "x"}, "unknown option --password"},
  };
  for (const UsageCase& c : cases) {
    const Outcome o = Brivo(c.args);
    EXPECT_EQ(o.code, 2) << c.message;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_TRUE(o.out.empty()) << o.out;
  }
}

TEST(BrivoCommandLine, HelpOnEveryCommand) {
  const std::vector<std::vector<std::string>> commands = {
      {"--help"},         {"init", "--help"},     {"case", "add", "--help"},           {"download", "--help"},
      {"cases", "--help"}, {"case", "--help"},     {"config", "set-password", "--help"}, {"config", "--help"},
      {"site", "list", "--help"}, {"site", "--help"}};
  for (const auto& args : commands) {
    const Outcome o = Brivo(args);
    EXPECT_EQ(o.code, 0) << args[0];
    EXPECT_EQ(o.out.rfind("Usage: brivo", 0), 0u) << o.out;
    EXPECT_TRUE(o.err.empty()) << o.err;
  }
}

TEST(BrivoCommandLine, VersionOnStandardOutput) {
  const Outcome o = Brivo({"--version"});
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.out.rfind("brivo ", 0), 0u) << o.out;
  EXPECT_TRUE(o.err.empty()) << o.err;
}

TEST(BrivoCommandLine, WorkItemsNameTheWorkBits) {
  EXPECT_EQ(brivo::host::ParseWorkItems("basic"), brivo::wtDownBasicInf);
  EXPECT_EQ(brivo::host::ParseWorkItems("front,doc"), brivo::wtDownDoc | brivo::wtDownDocFrontPage);
  // The coded XML is asked for by name; the default leaves it out.
  EXPECT_EQ(brivo::host::ParseWorkItems("xml"), brivo::wtDownXmlDoc);
  EXPECT_EQ(brivo::host::AllWorkItems() & brivo::wtDownXmlDoc, 0);
  EXPECT_EQ(brivo::host::ParseWorkItems("basic,legal,family,citations,doc,front,picture"),
            brivo::host::AllWorkItems());
  EXPECT_EQ(brivo::host::AllWorkItems(), brivo::wtDownBasicInf | brivo::wtDownLawStatus | brivo::wtDownFamily |
                                             brivo::wtDownCited | brivo::wtDownDoc | brivo::wtDownDocFrontPage |
                                             brivo::wtDownAbstractPic);
}

TEST(BrivoCommandLine, BaseDirectoryFromOptionEnvironmentOrCurrentFolder) {
  using brivo::host::Options;
  EXPECT_EQ(Options({"--base=/x/y"}, {}).BaseDirectory(), "/x/y");
  ::setenv("BRIVO_BASE", "/from/env", 1);
  EXPECT_EQ(Options({}, {}).BaseDirectory(), "/from/env");
  EXPECT_EQ(Options({"--base", "/x"}, {}).BaseDirectory(), "/x");
  ::unsetenv("BRIVO_BASE");
  EXPECT_EQ(Options({}, {}).BaseDirectory(), std::filesystem::current_path().string());
}

TEST(BrivoInit, SecondInitKeepsTheDataAndCompletesWhatIsMissing) {
  testsupport::TempDir work;
  const std::string base = work / "base";
  brivo::host::InitBaseDirectory(base);
  const Outcome added = Brivo({"case", "add", "--base", base, "--site", "10", "--pub", "EP1234567A1"});
  ASSERT_EQ(added.code, 0) << added.err;
  const std::string id = added.out.substr(0, added.out.find('\n'));

  // A changed configuration and a lost language file.
  const std::string config = base + "/Config/Brivo.xml";
  std::string text = testsupport::ReadFileBytes(config);
  text += "<!-- edited -->\n";
  work.Write("base/Config/Brivo.xml", text);
  std::filesystem::remove(base + "/Resources/Languageen-US.xml");

  brivo::host::InitBaseDirectory(base);
  EXPECT_EQ(testsupport::ReadFileBytes(config), text);
  EXPECT_TRUE(std::filesystem::is_regular_file(base + "/Resources/Languageen-US.xml"));
  const Outcome listed = Brivo({"cases", "--base", base});
  ASSERT_EQ(listed.code, 0) << listed.err;
  EXPECT_NE(listed.out.find(id), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("EP1234567A1"), std::string::npos) << listed.out;
}

TEST(BrivoInit, FailsClearlyWhereNoFolderCanBeMade) {
  testsupport::TempDir work;
  const std::string file = work.Write("plain-file", "x");
  try {
    brivo::host::InitBaseDirectory(file + "/base");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("cannot create the folder"), std::string::npos) << e.what();
  }
}

}  // namespace
