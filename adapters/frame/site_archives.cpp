#include "adapters/frame/site_archives.h"

#include "adapters/frame/bound_setting.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/page_loop.h"
#include "bll/case_hosts.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters {
namespace {

constexpr HostSetting kZipEntryBound{"ZipEntryBound", "67108864"};

}  // namespace

korm::zip::Bounds SiteArchiveBounds() {
  const auto entryBytes = static_cast<std::size_t>(BoundSetting(kZipEntryBound));
  return {entryBytes, 4 * entryBytes, static_cast<std::size_t>(DocPageBound())};
}

bool UnzipAfresh(const std::string& zip, const std::string& folder, std::string& fault) {
  korm::clsFileSystem& fs = ThreadFiles();
  if (fs.FolderExists(folder) && fs.DeleteFolder(folder, true) != 0) {
    fault = "the folder " + folder + " could not be emptied";
    return false;
  }
  bool whole = false;
  try {
    whole = fs.UnzipFile(zip, folder, true, SiteArchiveBounds(), &fault).ToBool();
  } catch (const com::ComError&) {
    fault = "not a zip archive";
  }
  if (!whole && fs.FolderExists(folder)) fs.DeleteFolder(folder, true);
  return whole;
}

}  // namespace brivo::adapters
