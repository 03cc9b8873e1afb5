#pragma once
// The world of the end-to-end adapter tests: a base directory made as brivo
// init makes it, the site on the loopback server with its fixtures ("{server}"
// filled with its address), brivo's commands run in the test's process, and
// a clock fast enough for the pauses but slow enough that a loaded machine
// does not look like a stalled engine.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/base_directory.h"
#include "host/commands.h"
#include "tests/adapters/base_database.h"
#include "tests/adapters/site_rows.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace adaptertest {

class DownloadWorld : public ::testing::Test {
 protected:
  void SetUp() override { brivo::host::InitBaseDirectory(base); }
  // A fixture of the site folder as the loopback site serves it.
  testsupport::Reply Fixture(const std::string& siteFolder, const std::string& file,
                             const std::string& type = "text/html") const {
    return testsupport::Reply::Ok(WithServer(SiteFixture(siteFolder, file), server.Url("")), type);
  }
  std::string Query(const std::string& sql) const { return BaseValue(base, sql); }
  void Exec(const std::string& sql) const { BaseExec(base, sql); }
  // brivo with the arguments and the base; out receives what it printed.
  int Run(std::vector<std::string> args, std::string& out) const {
    args.insert(args.end(), {"--base", base});
    std::ostringstream o, e;
    const int code = brivo::host::RunBrivo(args, o, e);
    out = o.str() + e.str();
    return code;
  }
  std::string CaseFile(const std::string& id, const std::string& file) const {
    return base + "/Cases/" + id + "/Download/" + file;
  }

  testsupport::TempDir work;
  std::string base = work / "base";
  testsupport::FixtureServer server;
  testsupport::FastClock fast{20};
  testsupport::ScopedClock scoped{fast};
};

}  // namespace adaptertest
