/*
 * Gives adapters checked access to the objects in the thread's adapter state, and builds the
 * case's folders from them. A missing common object, case, site or page raises an error naming it,
 * where a plain dereference would be undefined. The references point into that shared state, so a
 * change made through one is seen by later callers on the thread.
 */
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

Site& ThreadSite() {
  const auto& site = ThreadAdapterState().g_Site;
  if (!site) com::Raise(com::kErrObjectNotSet, "g_Site");
  return *site;
}

std::string ServerRoot() { return clsBllMain::GetServerFromHttp(ThreadSite().URL(), false); }

korm::clsFileSystem& ThreadFiles() { return *ThreadCommon().g_fsN(); }

html::Document& ThreadHtmlDoc() {
  auto& doc = ThreadAdapterState().g_HtmlDoc;
  if (!doc) com::Raise(com::kErrObjectNotSet, "g_HtmlDoc");
  return *doc;
}

// Only puts the path together; MakeCaseFolders creates the folder.
std::string DownloadFolder() {
  korm::dal::ClassMapRef cm;
  return modCommon::GetIPFolder(cm, "", ThreadCase(), true) + ThreadAdapterState().g_DownloadSettings.g_strDownFolder;
}

CaseFolders MakeCaseFolders() {
  AdapterState& s = ThreadAdapterState();
  korm::clsFileSystem& fs = ThreadFiles();
  CaseFolders folders;
  folders.download = DownloadFolder();
  // The download folder comes first because the pages folder is built beneath it. Existing folders
  // are left as they are, so repeated calls do no harm.
  if (!fs.FolderExists(folders.download)) fs.CreateFolder(folders.download);
  folders.pages = fs.BuildPath(folders.download, s.g_DownloadSettings.g_strPagesFolder);
  if (!fs.FolderExists(folders.pages)) fs.CreateFolder(folders.pages);
  return folders;
}

}  // namespace brivo::adapters
