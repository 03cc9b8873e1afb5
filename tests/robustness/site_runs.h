#pragma once
// One download of one case of a site, in process on a base directory made as
// brivo init makes it, with the site's own fixture pages on the loopback
// server (and the EPO OPS service beside it for the sites that use it as a
// helper), and the table of every site adapter's case.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace robustness {

class SiteRun {
 public:
  SiteRun();
  // Serves tests/fixtures/sites/<site/file> on the site, "{server}" and
  // "{{site}}" filled with its address.
  void Serve(const std::string& method, const std::string& path, const std::string& siteFile,
             const std::string& type = "text/html", std::optional<std::string> query = std::nullopt);
  void ServeBytes(const std::string& path, const std::string& bytes, const std::string& type);
  void Exec(const std::string& sql) const;
  std::string Query(const std::string& sql) const;
  // brivo with the arguments and the base; out receives what it printed.
  int Brivo(std::vector<std::string> args, std::string& out) const;
  // case add with the options; the new case's ID.
  std::string AddCase(int32_t siteID, const std::vector<std::string>& number) const;
  std::string PdfBytes(int pages) const;
  std::string JpegBytes() const;
  std::string Url(const std::string& path) const { return site.Url(path); }

  testsupport::TempDir work;
  std::string base = work / "base";
  testsupport::FixtureServer site{"site"};
  testsupport::FixtureServer ops{"ops"};
};

struct SiteCase {
  const char* className;
  int32_t siteID;
  // Serves the site's pages and stores the case; its ID.
  std::function<std::string(SiteRun&)> prepare;
  const char* items;  // brivo download --items
};

// One case of each of the 24 site adapters.
const std::vector<SiteCase>& SiteCases();

}  // namespace robustness
