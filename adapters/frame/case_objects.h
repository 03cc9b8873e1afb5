#pragma once
// The adapter thread's objects a site's work items read, raising error 91
// when one is not there, and the case's download and pages folders.

#include <string>

#include "engine/adapter_runtime.h"

namespace brivo::adapters {

korm::clsCommonMain& ThreadCommon();
CaseInfo& ThreadCase();
korm::clsFileSystem& ThreadFiles();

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
