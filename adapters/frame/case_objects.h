#pragma once
// The adapter thread's objects a site's work items read, raising error 91
// when one is not there, and the case's download and pages folders.

#include <string>

#include "engine/adapter_runtime.h"

namespace brivo::adapters {

korm::clsCommonMain& ThreadCommon();
CaseInfo& ThreadCase();
Site& ThreadSite();
korm::clsFileSystem& ThreadFiles();
// The engine's scratch document that GetHtmlPage loads pages into.
html::Document& ThreadHtmlDoc();

// The site's server root: its address up to the first "/" after the host;
// a site's requests are this root followed by a path.
std::string ServerRoot();

// The current case's download folder; the case folder is made, the
// download folder not.
std::string DownloadFolder();

struct CaseFolders {
  std::string download;  // the case folder's download folder
  std::string pages;     // the page files inside it
};
// The current case's folders, made when missing.
CaseFolders MakeCaseFolders();

}  // namespace brivo::adapters
