// brivo started by a program that ignores SIGCHLD (a disposition inherited
// across exec): it puts SIGCHLD back to its default, so the checks of its
// downloads keep their verdicts (a lost verdict is a refusal): a US
// application downloaded from the loopback site is claimed whole.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/base_directory.h"
#include "tests/host/base_sql.h"
#include "tests/host/program_run.h"
#include "tests/support/fixture_server.h"
#include "tests/support/scoped_signal.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Fixture(const std::string& relative) {
  return testsupport::ReadFileBytes(testsupport::FixturePath("sites/" + relative));
}

TEST(IgnoredSigchld, BrivoKeepsTheVerdictsOfItsChecks) {
  testsupport::TempDir work;
  testsupport::TempDir scratch;
  const std::string base = work / "base";
  testsupport::FixtureServer server;
  brivo::host::InitBaseDirectory(base);
  for (const char* setting : {"USAppFTServer", "USImageServer"}) {
    hosttest::ExecInBase(base, "UPDATE SystemConfig SET Value = '" + server.Url("") + "' WHERE NameE = '" +
                                   setting + "'");
  }
  server.On({.path = "/netacgi/nph-Parser"}, testsupport::Reply::Ok(Fixture("us_appft/case.html")));
  server.On({.path = "/.aiw"}, testsupport::Reply::Ok(Fixture("us_appft/viewer.html")));
  const std::string page = Fixture("us_patft/page.pdf");
  server.On({.path = "/fdd/21/2010/43/005/1.pdf"}, testsupport::Reply::Ok(page, "application/pdf"));
  server.On({.path = "/fdd/21/2010/43/005/2.pdf"}, testsupport::Reply::Ok(page, "application/pdf"));
  const hosttest::ProgramResult add =
      hosttest::RunProgram(scratch.path(), {"case", "add", "--base", base, "--site", "31", "--pub", "20100054321"});
  ASSERT_EQ(add.exitCode, 0) << add.err;
  std::optional<hosttest::StartedProgram> download;
  {
    const testsupport::ScopedSignal ignored(SIGCHLD, SIG_IGN);
    download.emplace(scratch.path(), std::vector<std::string>{"download", "--base", base, "--all"});
  }
  const hosttest::ProgramResult done = download->Wait();
  EXPECT_EQ(done.exitCode, 0) << done.out << done.err;
  // Finished, with the document, its front page and the abstract picture.
  EXPECT_EQ(hosttest::ValueInBase(base, "SELECT DownloadStatusID || DocStatusID || DocFStatusID || APicStatusID "
                                        "FROM CaseInfo"),
            "8111")
      << done.out << done.err;
}

}  // namespace
