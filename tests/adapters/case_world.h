#pragma once
// The world of the case tests of a site adapter: the list-walk world's
// business objects and adapter thread, with a stored case run through the
// engine's own per-case driver (DoWork without list mode), the site record
// pointing at the loopback site, and the case's files read back.

#include <cstdint>
#include <memory>
#include <initializer_list>
#include <string>
#include <vector>

#include "adapters/frame/site_server_base.h"
#include "tests/adapters/walk_world.h"
#include "tests/support/command_output.h"

namespace adaptertest {

// Files, made files and commands the case tests read back.
std::string ReadBytes(const std::string& path);
// A small JPEG and a PDF of the given pages, made in dir.
std::string JpegBytes(const std::string& dir);
std::string PdfBytes(const std::string& dir, int pages);
// A fixture page of tests/fixtures/sites with {{site}} as siteUrl.
std::string SitePage(const std::string& name, const std::string& siteUrl);

struct ColumnValue {
  const char* column;
  const char* value;
};

inline const std::string kCaseID = "{CA5E0000-0000-0000-0000-000000000001}";

class CaseWorld : public WalkWorld {
 protected:
  // Stores the case of kCaseID for the site, its URL on the loopback site
  // where given, and points the site record at the loopback site.
  void StoreCase(int32_t siteID, const std::string& ipno, const std::string& url = "");
  // Runs the case as the engine's timer would: DoWork with the work bits.
  void RunCase(brivo::adapters::SiteServerBase& adapter, int32_t workType);
  std::string Column(const std::string& column);
  void ExpectColumns(std::initializer_list<ColumnValue> values);
  // ErrInfo holds part exactly once; "" asks for an empty ErrInfo.
  void ExpectErrInfo(const std::string& part);
  // The page progress texts the case reported under a work name: "1/3", ...
  std::vector<std::string> Progress(const std::string& workName) const;
  // A file of the case's download folder ("" for the folder itself); empty
  // when there is none.
  std::string CaseFile(const std::string& name) const;
  std::string JpegBytes() const { return adaptertest::JpegBytes(base.path()); }
  std::string PdfBytes(int pages) const { return adaptertest::PdfBytes(base.path(), pages); }
  // A fixture page with {{site}} as the loopback site.
  std::string Page(const std::string& name) const { return SitePage(name, site.Url("")); }
};

}  // namespace adaptertest
