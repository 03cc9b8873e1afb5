#pragma once
// The world of the end-to-end adapter tests: a base directory made as
// brivo init makes it, the sites on one loopback server, brivo run in
// process on that base, and the base's database and case files read back.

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

struct BrivoOutcome {
  int code;
  std::string out;
  std::string err;
};

class BrivoBaseWorld : public ::testing::Test {
 protected:
  void SetUp() override { brivo::host::InitBaseDirectory(base); }
  // The site's fixture file answers method on path.
  void Serve(const std::string& path, const std::string& site, const std::string& file,
             const std::string& type = "text/html", const std::string& method = "GET") {
    server.On({.method = method, .path = path}, testsupport::Reply::Ok(SiteFixture(site, file), type));
  }
  void Exec(const std::string& sql) const { BaseExec(base, sql); }
  std::string Query(const std::string& sql) const { return BaseValue(base, sql); }
  BrivoOutcome Run(std::vector<std::string> args) const {
    args.insert(args.end(), {"--base", base});
    std::ostringstream out, err;
    const int code = brivo::host::RunBrivo(args, out, err);
    return {code, out.str(), err.str()};
  }
  std::string CaseFile(const std::string& id, const std::string& file) const {
    return base + "/Cases/" + id + "/Download/" + file;
  }

  testsupport::TempDir work;
  std::string base = work / "base";
  testsupport::FixtureServer server;
  // Slow enough that a loaded machine does not look like a stalled engine.
  testsupport::FastClock fast{20};
  testsupport::ScopedClock scoped{fast};
};

}  // namespace adaptertest
