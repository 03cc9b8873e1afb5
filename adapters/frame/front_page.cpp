#include "adapters/frame/front_page.h"

#include <utility>

#include "adapters/frame/case_objects.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters {
namespace mc = modCommon;

std::string FrontPageFile() {
  return ThreadFiles().BuildPath(DownloadFolder(), ThreadAdapterState().g_DownloadSettings.g_strDocFrontPageFile);
}

void FrontPageFromFirstPages(int32_t lngCurWork, com::DictionaryRef& kept, bool reuseKept,
                             const std::function<void(int32_t)>& downDoc, const FrontPageMaker& make) {
  const std::string frontPage = FrontPageFile();
  if (mc::IsCacheFileValid(frontPage, lngCurWork)) {
    mc::SetWorkDone(lngCurWork);
    return;
  }
  if (!reuseKept) kept.reset();
  if (!kept) downDoc(lngCurWork);
  if (mc::IsWorkDone(lngCurWork) || !kept) return;
  CaseInfo& c = *ThreadAdapterState().g_CaseInfo;
  const com::DictionaryRef firstPages = std::exchange(kept, nullptr);
  if (firstPages->Count() == 0) {
    c.SetDocFStatusID("2");
  } else {
    // A front page that could not be made leaves the bit undone: the epilogue records it.
    const bool made =
        make ? make(*firstPages, frontPage) : mc::MergeFilestoPDF(firstPages.get(), frontPage, true, nullptr);
    if (!made) return;
    c.SetDocFStatusID("1");
  }
  mc::SetWorkDone(lngCurWork);
}

void FrontPageFromFirstPageFile(int32_t lngCurWork, const std::function<void(int32_t)>& downDoc) {
  AdapterState& s = ThreadAdapterState();
  korm::clsFileSystem& fs = ThreadFiles();
  const std::string folder = DownloadFolder();
  const std::string frontPage = fs.BuildPath(folder, s.g_DownloadSettings.g_strDocFrontPageFile);
  const std::string firstPage = fs.BuildPath(fs.BuildPath(folder, s.g_DownloadSettings.g_strPagesFolder), "000001.pdf");
  if (!mc::IsCacheFileValid(firstPage, lngCurWork)) downDoc(lngCurWork);
  if (!fs.FileExists(firstPage)) return;
  fs.CopyFile(firstPage, frontPage, true, true);
  s.g_CaseInfo->SetDocFStatusID("1");
  mc::SetWorkDone(lngCurWork);
}

void NoFrontPage(int32_t lngCurWork) {
  AdapterState& s = ThreadAdapterState();
  if (!s.g_CaseInfo) com::Raise(com::kErrObjectNotSet, "g_CaseInfo");
  s.g_CaseInfo->SetDocFStatusID("2");
  mc::SetWorkDone(lngCurWork);
}

}  // namespace brivo::adapters
