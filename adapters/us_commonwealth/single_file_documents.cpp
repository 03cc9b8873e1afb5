#include "adapters/us_commonwealth/single_file_documents.h"

#include "adapters/frame/work_item.h"
#include "engine/adapter_runtime.h"
#include "adapters/frame/case_objects.h"

namespace brivo::adapters {
namespace mc = modCommon;

std::string CasePagesFolder(const std::string& downloadFolder) {
  korm::clsFileSystem& fs = ThreadFiles();
  const std::string pages = fs.BuildPath(downloadFolder, ThreadAdapterState().g_DownloadSettings.g_strPagesFolder);
  if (!fs.FolderExists(pages)) fs.CreateFolder(pages);
  return pages;
}

bool FetchDocumentFiles(int32_t lngCurWork, const std::vector<CaseDocument>& documents,
                        const std::string& pagesFolder, const com::Dictionary* headers, com::Dictionary& files) {
  int32_t begun = 0;
  for (const CaseDocument& document : documents) {
    ++begun;
    if (!ReportPageProgress(lngCurWork, static_cast<int32_t>(files.Count()) + 1, begun)) return false;
    const std::string file = ThreadFiles().BuildPath(pagesFolder, document.fileName);
    if (mc::IsCacheFileValid(file, lngCurWork) ||
        mc::GetPageData(lngCurWork, document.url, file, "GET", "", headers, nullptr)) {
      if (!files.Exists(com::Variant(file))) files.Add(com::Variant(file), com::Variant(document.title));
    }
  }
  return true;
}

void AssembleDocument(int32_t lngCurWork, const com::Dictionary& files, std::size_t documents,
                      const std::string& downloadFolder) {
  if (lngCurWork != wtDownDoc || documents == 0 || files.Count() != documents) return;
  korm::clsFileSystem& fs = ThreadFiles();
  const std::string docFile = fs.BuildPath(downloadFolder, ThreadAdapterState().g_DownloadSettings.g_strDocFile);
  if (files.Count() == 1) {
    fs.CopyFile(files.begin()->key.ToString(), docFile, true, true);
  } else if (!mc::MergeFilestoPDF(&files, docFile, false, nullptr)) {
    return;  // left undone: the item's epilogue records the failed download
  }
  ThreadCase().SetDocStatusID("1");
  mc::SetWorkDone(lngCurWork);
}

void NoDocument() {
  CaseInfo& c = ThreadCase();
  c.SetDocFStatusID("2");
  c.SetDocStatusID("2");
  mc::SetWorkDone(wtDownDocFrontPage);
  mc::SetWorkDone(wtDownDoc);
}

}  // namespace brivo::adapters
