// The command line of brivo in-process: mistakes in options, the help of
// every command, the work items, and a second init that keeps the data.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bll/enums.h"
#include "host/base_directory.h"
#include "host/commands.h"
#include "host/options.h"
#include "host/work_items.h"
#include "tests/host/program_run.h"
#include "tests/support/refused_threads.h"
#include "tests/support/temp_dir.h"

namespace {

using hosttest::Outcome;

// Runs brivo command lines inside the test process and checks exit code, standard output and
// standard error together. The words after the program name go through Brivo to
// hosttest::RunInProcess, and the Outcome that comes back holds code, out and err. In these tests
// 0 means done, 1 a command that failed while running, and 2 a command line refused, with the
// reason on standard error. Tests that need data make a base directory under a TempDir first and
// pass it with --base. The current folder and the environment belong to the whole process, so the
// tests that change them put the old values back.
Outcome Brivo(const std::vector<std::string>& args) { return hosttest::RunInProcess(args); }

// One refused command line. The message is a piece of the expected error, not all of it, so a row
// can leave out the "brivo case add:" in front and still pin the words that tell the user what is
// wrong.
struct UsageCase {
  std::vector<std::string> args;
  const char* message;
};

// The test prepares no base directory, so a row has to be refused on its words alone. A new row
// needs a message that fits its own mistake: a text shared by several mistakes would let the wrong
// refusal pass.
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
      // What the requests would refuse for every case later.
      {{"download", "--all", "--proxy", "a b:80"}, "--proxy needs HOST:PORT"},
      {{"download", "--all", "--proxy", "user@h:80"}, "--proxy needs HOST:PORT"},
      {{"download", "--all", "--proxy", "h/x:80"}, "--proxy needs HOST:PORT"},
      {{"list", "--site", "30", "--query", "Q", "--url", "http://x/", "--proxy", "a\tb:80"},
       "--proxy needs HOST:PORT"},
      // Pasted forms the requests would not take either.
      {{"download", "--all", "--proxy", "::1:29999"}, "--proxy needs HOST:PORT"},
      {{"download", "--all", "--proxy", "h:80:80"}, "--proxy needs HOST:PORT"},
      {{"download", "--all", "--proxy", "[::1:80"}, "--proxy needs HOST:PORT"},
      {{"download", "--all", "--proxy", "h\\x:80"}, "--proxy needs HOST:PORT"},
      {{"download", "--all", "--proxy", "h\xC3\xA9:80"}, "--proxy needs HOST:PORT"},
      {{"download", "--all", "--proxy", "[::1]:0"}, "port from 1 to 65535"},
      {{"list", "--site", "30", "--query", "Q", "--url", "http://x/", "--proxy", "h:80:80"},
       "--proxy needs HOST:PORT"},
      {{"download", "--all=yes"}, "--all takes no value"},
      {{"config", "set-password", "--password", "x"}, "unknown option --password"},
      // A repeated option would silently keep only its last value.
      {{"case", "add", "--site", "1", "--app", "CN1", "--app", "CN2"}, "option --app is given more than once"},
      {{"case", "add", "--site", "1", "--app=CN1", "--app", "CN2"}, "option --app is given more than once"},
      {{"download", "--all", "--all"}, "option --all is given more than once"},
      {{"cases", "--base", "a", "--base=b"}, "option --base is given more than once"},
      {{"site", "show"}, "give the site number"},
      {{"site", "show", "11", "extra"}, "unexpected argument 'extra'"},
      {{"site", "set-login", "11", "extra"}, "unexpected argument 'extra'"},
      {{"site", "set-login"}, "give the site number"},
      {{"site", "set", "7", "PageURL"}, "give the site number, the field and the address"},
      {{"setting", "set", "DFCacheDays"}, "give the setting key and its value"},
      {{"setting", "show", "a", "b"}, "give at most one setting key"},
      {{"list", "--site", "30", "--query", "Q", "--url", "http://x/", "--page-url", "http://x/"},
       "option --page-url goes with --page FILE"},
      {{"list", "--site", "30", "--query", "Q", "--page", "f.html", "--page-url", "f.html"},
       "option --page-url needs the page's http:// or https:// address"},
      // Before the command only the options every command takes.
      {{"--frob", "cases"}, "only --base and --lang may come before the command"},
      {{"--base", "/nowhere", "-x", "cases"}, "only --base and --lang may come before the command"},
      {{"--base", "/nowhere", "--lang", "en", "frob"}, "unknown command 'frob'"},
      {{"--lang", "en", "cases", "--lang", "zh"}, "option --lang is given more than once"},
      {{"cases", "--lang", ""}, "option --lang needs a language code, such as en-US, zh-CN"},
      // Its value missing before the command as after it; the whole usage was printed.
      {{"--base"}, "brivo --base: option --base needs a value"},
      {{"--base", "/nowhere", "--lang"}, "brivo --lang: option --lang needs a value"},
      // An option's word is never another option's value: "init --base --help" made "./--help".
      {{"init", "--base", "--help"}, "option --base needs a value"},
      {{"cases", "--base", "--user"}, "option --base needs a value"},
      {{"case", "add", "--site", "--app", "CN1"}, "option --site needs a value"},
      {{"download", "--all", "--proxy", "--items"}, "option --proxy needs a value"},
      {{"--base", "--help", "cases"}, "brivo --base: option --base needs a value"},
      {{"--lang", "--base", "/nowhere", "cases"}, "brivo --lang: option --lang needs a value"},
      // A query name that no list could show apart.
      {{"list", "--site", "30", "--query", "", "--url", "http://x/"}, "option --query needs the name of a stored query"},
      {{"list", "--site", "30", "--query", "  ", "--url", "http://x/"}, "option --query needs a name that shows"},
      {{"list", "--site", "30", "--query", "\u3000\u200b", "--url", "http://x/"}, "option --query needs a name that shows"},
      {{"list", "--site", "30", "--query", "Q\t2", "--url", "http://x/"}, "option --query holds a control character"},
      {{"--lang=", "site", "list"}, "option --lang needs a language code"},
      {{"init", "/nowhere/at/all", "--lang", ""}, "option --lang needs a language code"},
  };
  // The rows are independent of each other, so one may be added anywhere. The checks are EXPECTs:
  // a failing row is reported and the rest still run.
  for (const UsageCase& c : cases) {
    const Outcome o = Brivo(c.args);
    // The code is the same for two mistakes, so the message is streamed to tell which row failed.
    EXPECT_EQ(o.code, 2) << c.message;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    // Standard output carries results. Keeping it empty on a refusal means a script that captures
    // it does not take an error text for one.
    EXPECT_TRUE(o.out.empty()) << o.out;
  }
}

// "brivo init --base --help" made the directory "./--help".
TEST(BrivoCommandLine, AnOptionWordMakesNoBaseDirectory) {
  testsupport::TempDir work;
  // The current folder belongs to the process, not to the test, so it is remembered here and set
  // again after the run.
  const std::filesystem::path before = std::filesystem::current_path();
  // A directory named by the bare word "--help" would be made relative to the current folder.
  // Moving into the temporary one gives the last check a known place to look and keeps a failure
  // out of the folder the tests were started from.
  std::filesystem::current_path(work.path());
  const Outcome o = Brivo({"init", "--base", "--help"});
  // Set back before the checks and before work goes out of scope, so that later tests resolve
  // relative paths as they did before.
  std::filesystem::current_path(before);
  EXPECT_EQ(o.code, 2) << o.out;
  // The exit code alone would not show this: a command could make the folder first and be refused
  // afterwards.
  EXPECT_FALSE(std::filesystem::exists(work / "--help"));
}

// The help offered names only what exists, and a number is named for what it is.
TEST(BrivoCommandLine, MistakesPointAtHelpThatExists) {
  // Each row pairs a mistake with the help to offer for it. A known command points at its own
  // help, "brivo case add --help"; "case remove" exists only as far as "case", so the help stops
  // there; for "bogus" just the general help is left. 2147483648 is one more than a signed 32-bit
  // number holds, so it is a whole number but out of range, unlike 'abc', which is no number at
  // all.
  const struct {
    std::vector<std::string> args;
    const char* message;
    const char* help;
  } cases[] = {
      {{"bogus"}, "unknown command 'bogus'", "Try 'brivo --help'."},
      {{"--base"}, "option --base needs a value", "Try 'brivo --help'."},
      {{"case", "remove"}, "unknown command 'case remove'", "Try 'brivo case --help'."},
      {{"case", "add", "--nope"}, "unknown option --nope", "Try 'brivo case add --help'."},
      {{"site", "set-login", "abc"}, "the site number needs a whole number, not 'abc'",
       "Try 'brivo site set-login --help'."},
      {{"cases", "--site", "2147483648"}, "option --site is out of range: '2147483648'", "Try 'brivo cases --help'."},
      {{"case", "add", "--site", "-99999999999", "--app", "1"}, "option --site is out of range", ""},
  };
  for (const auto& c : cases) {
    const Outcome o = Brivo(c.args);
    EXPECT_EQ(o.code, 2) << c.message;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.help), std::string::npos) << o.err;
    // A site number given as a plain argument has no option to be named after. The message calls
    // it "the site number", and a made-up "--N" must not show up in any row.
    EXPECT_EQ(o.err.find("--N"), std::string::npos) << o.err;
  }
}

// Covers whole commands such as "case add" as well as bare groups such as "case", "site" and
// "setting", which are no commands by themselves but still answer --help. "download --help"
// succeeds although "download" alone is refused for naming no cases, so help has to be answered
// before the selection is checked.
TEST(BrivoCommandLine, HelpOnEveryCommand) {
  const std::vector<std::vector<std::string>> commands = {
      {"--help"},         {"init", "--help"},     {"case", "add", "--help"},           {"download", "--help"},
      {"cases", "--help"}, {"case", "--help"},     {"config", "set-password", "--help"}, {"config", "--help"},
      {"site", "list", "--help"}, {"site", "--help"},  {"site", "show", "--help"},        {"site", "set", "--help"},
      {"setting", "--help"},      {"setting", "show", "--help"}, {"setting", "set", "--help"}, {"list", "--help"}};
  for (const auto& args : commands) {
    const Outcome o = Brivo(args);
    EXPECT_EQ(o.code, 0) << args[0];
    // rfind with position 0 can match only at the very start, so this reads as "begins with". Help
    // that was asked for goes to standard output with code 0; the same usage after a bare "brivo"
    // goes to standard error with code 2.
    EXPECT_EQ(o.out.rfind("Usage: brivo", 0), 0u) << o.out;
    EXPECT_TRUE(o.err.empty()) << o.err;
  }
}

// The help names everything the command takes and makes.
TEST(BrivoCommandLine, HelpNamesEveryChoice) {
  // One word per row, which is why init has two: if one of its folders drops out of the help, the
  // failure names that folder.
  const struct {
    std::vector<std::string> args;
    const char* names;
  } cases[] = {
      {{"download", "--help"}, "xml"},
      {{"list", "--help"}, "--items"},
      {{"init", "--help"}, "Cases/"},
      {{"init", "--help"}, "LogFile/"},
  };
  for (const auto& c : cases) {
    const Outcome o = Brivo(c.args);
    EXPECT_EQ(o.code, 0) << c.names;
    EXPECT_NE(o.out.find(c.names), std::string::npos) << o.out;
  }
}

// Only the "brivo " in front is pinned, not the number after it, so a new version needs no change
// here.
TEST(BrivoCommandLine, VersionOnStandardOutput) {
  const Outcome o = Brivo({"--version"});
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.out.rfind("brivo ", 0), 0u) << o.out;
  EXPECT_TRUE(o.err.empty()) << o.err;
}

// A process that cannot start the thread that watches for signals: each
// command fails naming what it lacked, help and the version too, and the
// next one, with threads again, runs.
TEST(BrivoCommandLine, ACommandWithoutAThreadFailsNamingIt) {
  // "download" without a selection is a usage error with code 2 when threads can be started. Here
  // it has to give 1 and the thread message, which shows that the thread is asked for before the
  // command's own arguments are judged.
  const std::vector<std::vector<std::string>> commands = {{"--version"}, {"--help"}, {"download"}};
  for (const auto& args : commands) {
    SCOPED_TRACE(args.front());
    // The lambda bounds the life of the refusal: it starts before the command and ends when the
    // Outcome has been returned, so the checks and the next round run with threads again.
    const Outcome o = [&] {
      const testsupport::RefusedThreads refused([] { return EAGAIN; });
      return Brivo(args);
    }();
    EXPECT_EQ(o.code, 1);
    // The whole text is compared, not a piece: the reason is the system's wording for EAGAIN, the
    // error handed out above, and nothing else may be printed beside it.
    EXPECT_EQ(o.err, "brivo: could not start a thread: Resource temporarily unavailable\n");
    EXPECT_TRUE(o.out.empty()) << o.out;
  }
  // Run after the last refusal is gone, in the same process: a failed start must leave nothing
  // behind that stops a later command.
  EXPECT_EQ(Brivo({"--version"}).code, 0);
}

// Each name stands for a bit and a list for the bits joined with OR, so the order of the names has
// no effect: "front,doc" gives the same value as "doc,front".
TEST(BrivoCommandLine, WorkItemsNameTheWorkBits) {
  EXPECT_EQ(brivo::host::ParseWorkItems("basic"), brivo::wtDownBasicInf);
  EXPECT_EQ(brivo::host::ParseWorkItems("front,doc"), brivo::wtDownDoc | brivo::wtDownDocFrontPage);
  // The coded XML is asked for by name; the default leaves it out.
  EXPECT_EQ(brivo::host::ParseWorkItems("xml"), brivo::wtDownXmlDoc);
  // Tested by masking: the result is 0 only if the XML bit is absent from the default, whatever
  // other bits are there.
  EXPECT_EQ(brivo::host::AllWorkItems() & brivo::wtDownXmlDoc, 0);
  EXPECT_EQ(brivo::host::ParseWorkItems("basic,legal,family,citations,doc,front,picture"),
            brivo::host::AllWorkItems());
  // The same set spelled out in bits, without the parser. The check above would still hold if a
  // name and the default changed together; this one would not.
  EXPECT_EQ(brivo::host::AllWorkItems(), brivo::wtDownBasicInf | brivo::wtDownLawStatus | brivo::wtDownFamily |
                                             brivo::wtDownCited | brivo::wtDownDoc | brivo::wtDownDocFrontPage |
                                             brivo::wtDownAbstractPic);
}

// The program and scripts/brivo.sh agree: --base, else BRIVO_BASE, else the
// user's data folder; never the current folder (a clone's source tree).
TEST(BrivoCommandLine, BaseDirectoryFromOptionEnvironmentOrDataFolder) {
  using brivo::host::Options;
  // A value of nullptr and an empty string are different states of the environment, and the rows
  // need both: an unset variable and one set to nothing must lead to the same next choice.
  struct Env {
    const char* name;
    const char* value;  // nullptr: unset
  };
  // A row changes just the variables it names; the others keep what an earlier row left. So a row
  // has to name every variable its answer depends on. The sixth one shows the fall through all
  // steps: BRIVO_BASE is unset, XDG_DATA_HOME is "relative" and no absolute path, so it is passed
  // over, and HOME gives "/home/u/.local/share/brivo".
  const struct {
    std::vector<std::string> args;
    std::vector<Env> env;
    const char* base;  // nullptr: a usage error
  } cases[] = {
      {{"--base=/x/y"}, {{"BRIVO_BASE", "/from/env"}}, "/x/y"},
      {{"--base", "/x"}, {{"BRIVO_BASE", "/from/env"}}, "/x"},
      {{}, {{"BRIVO_BASE", "/from/env"}, {"XDG_DATA_HOME", "/xdg"}}, "/from/env"},
      {{}, {{"BRIVO_BASE", nullptr}, {"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/u"}}, "/xdg/brivo"},
      {{}, {{"BRIVO_BASE", ""}, {"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share/brivo"},
      {{}, {{"BRIVO_BASE", nullptr}, {"XDG_DATA_HOME", "relative"}, {"HOME", "/home/u"}},
       "/home/u/.local/share/brivo"},
      {{}, {{"BRIVO_BASE", nullptr}, {"XDG_DATA_HOME", nullptr}, {"HOME", nullptr}}, nullptr},
  };
  // The optional keeps "was not set" apart from "was set to nothing", so that the end of the test
  // can restore either one exactly.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const char* name : {"BRIVO_BASE", "XDG_DATA_HOME", "HOME"}) {
    const char* value = std::getenv(name);
    // Copied into a string at once, because the pointer from getenv may no longer hold once setenv
    // or unsetenv has run.
    saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  for (const auto& c : cases) {
    for (const Env& e : c.env) {
      if (e.value) {
        ::setenv(e.name, e.value, 1);
      } else {
        ::unsetenv(e.name);
      }
    }
    // Built after the row's environment is in place. Options is used directly instead of running a
    // command, so nothing has to work on paths such as "/x/y".
    const Options options(c.args, {});
    if (c.base) {
      EXPECT_EQ(options.BaseDirectory(), c.base);
    } else {
      // With no option and none of the three variables there is no place left to name. It has to
      // be a UsageError, not a silent fall back to the current folder.
      EXPECT_THROW(options.BaseDirectory(), brivo::host::UsageError);
    }
  }
  // Runs after the last row, since restoring between rows would undo the carry-over the table
  // works with. Variables that were absent at the start are removed again, not set to an empty
  // text.
  for (const auto& [name, value] : saved) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
}

// --base and --lang before the command are the command's own: a wrapper
// that puts them first once made the base and then failed on them.
TEST(BrivoCommandLine, OptionsBeforeTheCommandAreItsOwn) {
  testsupport::TempDir work;
  const std::string base = work / "base";
  brivo::host::InitBaseDirectory(base);
  // The rows share one base and their order counts: the first two expect no cases at all, so they
  // must stand before the row that adds one. The "{" shown for "case add" is the start of the new
  // case's ID.
  const struct {
    std::vector<std::string> args;
    const char* shown;
  } cases[] = {
      {{"--base", base, "cases"}, "0 of 0 cases"},
      {{"--base=" + base, "--lang", "zh", "cases"}, "显示 0 个案件"},
      {{"--lang=en", "--base", base, "case", "add", "--site", "1", "--app", "CN201010123456.7"}, "{"},
      {{"--base", base, "site", "show", "1"}, "URL"},
  };
  for (const auto& c : cases) {
    const Outcome o = Brivo(c.args);
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.out.find(c.shown), std::string::npos) << o.out;
  }
  // Traditional Chinese has no language file: refused, never zh-CN's words.
  const Outcome traditional = Brivo({"--lang", "zh-TW", "cases", "--base", base});
  // "zh" is served by zh-CN in the rows above, but "zh-TW" names a region of its own, and matching
  // on the first two letters would give it the wrong script.
  EXPECT_EQ(traditional.code, 2);
  EXPECT_NE(traditional.err.find("no language file for 'zh-TW' in " + base + "/Resources (available: en-US, zh-CN)"),
            std::string::npos)
      << traditional.err;
  // Without a command: the usage, as for a bare "brivo".
  const Outcome bare = Brivo({"--base", base});
  // The options before the command are valid here; it is the missing command that makes this a
  // usage error.
  EXPECT_EQ(bare.code, 2);
  EXPECT_EQ(bare.err.rfind("Usage: brivo", 0), 0u) << bare.err;
}

// A user name is stamped into every case the user works: an empty one
// stored cases no list of own cases finds, and one longer than the case
// tables' user columns failed only inside the engine. Every command that
// takes --user refuses both before it reads or writes anything; the bound
// counts characters, as the columns do.
TEST(BrivoCommandLine, UserNamesTheCaseTablesCannotHoldAreRefused) {
  testsupport::TempDir work;
  const std::string base = work / "base";
  // An ASSERT, because without a base the checks at the end of the test would fail for a reason
  // that has nothing to do with user names.
  ASSERT_EQ(Brivo({"init", base}).code, 0);
  // Three bytes per character separate the two ways of counting: 38 characters make 114 bytes, so
  // a bound on bytes would refuse this name, which has to be taken.
  std::string longest;
  for (int i = 0; i < 38; ++i) longest += "\xe7\x94\xa8";  // 38 characters, 114 bytes
  // One character over the bound: 39 characters in 115 bytes. The expected message says 39, so it
  // has to count characters too.
  const std::string tooLong = longest + "x";
  // Several of these would fail later for other reasons: the page file does not exist, and
  // set-login is given no input. Getting the message about the user name shows that this check
  // comes first. A new command that takes --user belongs in this list.
  const std::vector<std::vector<std::string>> commands = {
      {"case", "add", "--site", "1", "--app", "CN201010123456.7"},
      {"cases"},
      {"download", "--all"},
      {"list", "--site", "30", "--query", "Q", "--page", work / "none.html"},
      {"site", "list"},
      {"site", "show", "7"},
      {"site", "set", "7", "PageURL", "https://cprs.example.org/d"},
      {"site", "set-login", "5"},
      {"setting", "show"},
      {"setting", "set", "DFCacheDays", "3"},
  };
  for (const auto& command : commands) {
    for (const auto& [user, message] :
         {std::pair<std::string, std::string>{"", "the user name of --user is empty"},
          {"  ", "the user name of --user is empty"},
          {tooLong, "the user name of --user has 39 characters; at most 38 fit the case tables"}}) {
      SCOPED_TRACE(command[0] + " '" + user + "'");
      std::vector<std::string> args = command;
      // Added at the end, so the same refusals can be tried on every command without spelling out
      // the options in each.
      args.insert(args.end(), {"--base", base, "--user", user});
      const Outcome o = Brivo(args);
      EXPECT_EQ(o.code, 2) << o.out << o.err;
      EXPECT_NE(o.err.find(message), std::string::npos) << o.err;
      EXPECT_EQ(o.out, "");
    }
  }
  // The refused "case add" runs above must have stored nothing.
  EXPECT_NE(Brivo({"cases", "--base", base}).out.find("0 of 0 cases"), std::string::npos);
  const Outcome added = Brivo({"case", "add", "--site", "1", "--app", "CN201010123456.7", "--base", base, "--user",
                               longest});
  EXPECT_EQ(added.code, 0) << added.err;
  // Listing under the same name finds the case, so all 38 characters were stored and compare equal
  // when read back.
  EXPECT_NE(Brivo({"cases", "--base", base, "--user", longest}).out.find("1 of 1 cases"), std::string::npos);
}

TEST(BrivoInit, SecondInitKeepsTheDataAndCompletesWhatIsMissing) {
  testsupport::TempDir work;
  const std::string base = work / "base";
  brivo::host::InitBaseDirectory(base);
  const Outcome added = Brivo({"case", "add", "--base", base, "--site", "1", "--app", "CN201010123456.7"});
  ASSERT_EQ(added.code, 0) << added.err;
  // "case add" prints the new ID on its first line; everything up to the line break is taken to
  // find the case again after the second init.
  const std::string id = added.out.substr(0, added.out.find('\n'));

  // A changed configuration and a lost language file.
  const std::string config = base + "/Config/Brivo.xml";
  // A comment after the root element keeps the XML well formed, so the file stays readable while
  // its bytes differ from those init writes.
  std::string text = testsupport::ReadFileBytes(config);
  text += "<!-- edited -->\n";
  work.Write("base/Config/Brivo.xml", text);
  std::filesystem::remove(base + "/Resources/Languageen-US.xml");

  brivo::host::InitBaseDirectory(base);
  // Compared byte by byte: a file written anew with the same settings would have lost the comment.
  EXPECT_EQ(testsupport::ReadFileBytes(config), text);
  EXPECT_TRUE(std::filesystem::is_regular_file(base + "/Resources/Languageen-US.xml"));
  const Outcome listed = Brivo({"cases", "--base", base});
  ASSERT_EQ(listed.code, 0) << listed.err;
  EXPECT_NE(listed.out.find(id), std::string::npos) << listed.out;
  // Sought without the "CN" it was entered with, so the check does not depend on whether the list
  // shows the country.
  EXPECT_NE(listed.out.find("201010123456.7"), std::string::npos) << listed.out;
}

// The parent of the wanted folder is a regular file, so making a folder there fails for every
// user, root included. A folder without write permission would not stop root.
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

// A language no file serves is refused before init makes anything; one
// that the files init writes serve is taken.
TEST(BrivoCommandLine, InitRefusesALanguageBeforeMakingTheBase) {
  testsupport::TempDir work;
  const std::string base = work / "base";
  // The language is given after the directory, before the command, and beside --base: where it
  // stands must not decide whether it is checked in time.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"init", base, "--lang", "xx"}, std::vector<std::string>{"--lang", "xx", "init", base},
        std::vector<std::string>{"init", "--base", base, "--lang", "fr-FR"}}) {
    const Outcome o = Brivo(args);
    EXPECT_EQ(o.code, 2) << o.out << o.err;
    EXPECT_NE(o.err.find("no language file for '"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("(available: en-US, zh-CN)"), std::string::npos) << o.err;
    // Not even the empty folder may be there. The available languages in the message therefore
    // cannot have been read from this base.
    EXPECT_FALSE(std::filesystem::exists(base));
  }
  // Uses the same path the refused runs left untouched. "zh" is no file name itself, but the zh-CN
  // file that init writes serves it.
  const Outcome made = Brivo({"init", base, "--lang", "zh"});
  EXPECT_EQ(made.code, 0) << made.err;
  EXPECT_TRUE(std::filesystem::exists(base + "/Data/Brivo.db"));
}

}  // namespace
