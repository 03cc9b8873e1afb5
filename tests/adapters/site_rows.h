#pragma once
// The table shape of every site adapter's tests: a site's pages as it
// serves them (tests/fixtures/sites/<site>/), one row per behaviour of a
// Down member (pages served, files already in the case folder, then the
// columns, files, bit and error text the case ends with), and the runner
// that plays a row on the adapter thread's world with a fresh case.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/adapters/walk_world.h"

namespace adaptertest {

// A site's fixture file as bytes.
std::string SiteFixture(const std::string& site, const std::string& name);

// text with every "{server}" as server.
std::string WithServer(std::string text, const std::string& server);

// What a command (pdfinfo, qpdf) prints, its errors included.
std::string CommandOutput(const std::string& command);

struct DownMemberRow {
  const char* name;
  int32_t bit;     // the member's work bit, requested alone
  int32_t extra;   // further bits requested with it (wtSaveHtmlPage, ...)
  // Loopback route -> "site/file" the site serves there, "{server}" in it
  // filled. A route is "[METHOD ]path[?query]": GET and any query when not given.
  std::map<std::string, std::string> served;
  // File in the case's download folder -> "site/file" put there before.
  std::map<std::string, std::string> caseFiles;
  std::string url;  // the case's URL; "{server}" stands for the loopback site
  // Afterwards: CaseInfo column -> value, files of the download folder,
  // whether the bit is done, a part of ErrInfo ("" for an empty one).
  std::map<std::string, std::string> columns;
  std::vector<std::string> files;
  bool done;
  std::string errInfo;
  // CaseInfo column -> value of the case before the member runs.
  std::map<std::string, std::string> before = {};
};

class SiteWorld : public WalkWorld {
 protected:
  void SetUp() override;
  // The case folder's download folder of the current case.
  std::string DownloadFolder() const;
  // Writes bytes to name under the download folder, making the folders; its path.
  std::string Write(const std::string& name, const std::string& bytes);
  // Plays one row on a new adapter of the class.
  void Play(const std::string& className, const DownMemberRow& row);
  // A new stored-model case as the current case, with url ("{server}" filled).
  std::shared_ptr<brivo::CaseInfo> NewCase(const std::string& url, int32_t workType);

  // Cases run whole through the engine's per-case driver:
  // The host settings point at server, and are read again.
  void PointSettingsAt(const std::vector<std::string>& settings, const std::string& server);
  // A new stored case of the site, the only one, with these columns; its ID.
  std::string StoreNewCase(int32_t siteID, const std::map<std::string, std::string>& columns);
  // Runs the stored case as the engine's timer would, on a new adapter of the class.
  void RunStoredCase(const std::string& className, int32_t siteID, const std::string& id, int32_t work);
  std::string StoredColumn(const std::string& id, const std::string& column);
};

}  // namespace adaptertest
