#include "adapters/frame/site_archives.h"

#include "adapters/frame/bound_setting.h"
#include "adapters/frame/case_objects.h"
#include "bll/case_hosts.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters {
namespace {

constexpr HostSetting kZipEntryBound{"ZipEntryBound", "67108864"};

}  // namespace

std::size_t ZipEntryBound() { return static_cast<std::size_t>(BoundSetting(kZipEntryBound)); }

bool UnzipAfresh(const std::string& zip, const std::string& folder) {
  korm::clsFileSystem& fs = ThreadFiles();
  if (fs.FolderExists(folder) && fs.DeleteFolder(folder, true) != 0) return false;
  bool whole = false;
  try {
    whole = fs.UnzipFile(zip, folder, true, ZipEntryBound()).ToBool();
  } catch (const com::ComError&) {
    // Not an archive: nothing of it can be used.
  }
  if (!whole && fs.FolderExists(folder)) fs.DeleteFolder(folder, true);
  return whole;
}

}  // namespace brivo::adapters
