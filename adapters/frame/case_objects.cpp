#include "adapters/frame/case_objects.h"

namespace brivo::adapters {

korm::clsCommonMain& ThreadCommon() {
  const auto& common = ThreadAdapterState().g_Common;
  if (!common) com::Raise(com::kErrObjectNotSet, "g_Common");
  return *common;
}

CaseInfo& ThreadCase() {
  const auto& c = ThreadAdapterState().g_CaseInfo;
  if (!c) com::Raise(com::kErrObjectNotSet, "g_CaseInfo");
  return *c;
}

korm::clsFileSystem& ThreadFiles() { return *ThreadCommon().g_fsN(); }

std::string DownloadFolder() {
  korm::dal::ClassMapRef cm;
  return modCommon::GetIPFolder(cm, "", ThreadCase(), true) + ThreadAdapterState().g_DownloadSettings.g_strDownFolder;
}

CaseFolders MakeCaseFolders() {
  AdapterState& s = ThreadAdapterState();
  korm::clsFileSystem& fs = ThreadFiles();
  CaseFolders folders;
  folders.download = DownloadFolder();
  if (!fs.FolderExists(folders.download)) fs.CreateFolder(folders.download);
  folders.pages = fs.BuildPath(folders.download, s.g_DownloadSettings.g_strPagesFolder);
  if (!fs.FolderExists(folders.pages)) fs.CreateFolder(folders.pages);
  return folders;
}

}  // namespace brivo::adapters
