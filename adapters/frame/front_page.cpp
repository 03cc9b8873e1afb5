/*
 * Puts the case's front page on disk, by merge, copy, image conversion or a caller's maker, and
 * settles the work item's bit. Except for NoFrontPage, the routes try cached material first and
 * call downDoc when it is lacking. Since downDoc returns nothing, its outcome is read from the
 * work bit, the kept list or the files themselves. A route that fails returns before
 * MergeFrontPage or ClaimFile, so it does not mark the bit done.
 */
#include "adapters/frame/front_page.h"

#include <utility>

#include "adapters/frame/case_objects.h"
#include "adapters/frame/documents.h"
#include "adapters/frame/file_claim.h"
#include "adapters/frame/page_loop.h"
#include "engine/adapter_runtime.h"
#include "engine/files/pdf_builders.h"
#include "engine/runtime/file_write_failure.h"
#include "platform/fd/file_beside.h"

namespace brivo::adapters {
namespace mc = modCommon;

std::string FrontPageFile() {
  return ThreadFiles().BuildPath(DownloadFolder(), ThreadAdapterState().g_DownloadSettings.g_strDocFrontPageFile);
}

FirstPagesHandOver::~FirstPagesHandOver() {
  // With 3 documents and 2 first pages the counts differ and kept_ becomes null. The test for
  // documents > 0 stops an empty list from matching a count of 0. The dictionary behind kept_ must
  // outlive this object, as the write happens in the destructor.
  kept_ = documents > 0 && firstPages && firstPages->Count() == documents ? firstPages : nullptr;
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
  // Taking the list out of kept makes it good for one use: a later call finds none and runs
  // downDoc again, even with reuseKept.
  const com::DictionaryRef firstPages = std::exchange(kept, nullptr);
  // No first page in hand is a failure: only the site's own page says there is none.
  if (firstPages->Count() == 0) return;
  if (!make) {
    MergeFrontPage(lngCurWork, *firstPages);
    return;
  }
  // A front page that could not be made leaves the bit undone: the epilogue records it.
  if (make(*firstPages, frontPage)) ClaimFile(lngCurWork, FileColumn::kFrontPage);
}

void FrontPageFromPageFiles(int32_t lngCurWork, const com::Dictionary& firstPages,
                            const std::function<void(int32_t)>& downDoc) {
  // The test stands left of &&, so an earlier false cannot short-circuit it.
  const auto all = [&](const std::function<bool(const std::string&)>& test) {
    bool every = true;
    // Every file is tested, so each damaged one goes.
    for (const com::Variant& file : firstPages.Keys()) every = test(file.ToString()) && every;
    return every;
  };
  const bool cached = all([&](const std::string& file) { return mc::IsCacheFileValid(file, lngCurWork); });
  if (!cached) {
    downDoc(lngCurWork);
    if (!all(PageFileWhole)) return;
  }
  MergeFrontPage(lngCurWork, firstPages);
}

void FrontPageFromFirstPageFile(int32_t lngCurWork, const std::function<void(int32_t)>& downDoc) {
  AdapterState& s = ThreadAdapterState();
  korm::clsFileSystem& fs = ThreadFiles();
  const std::string folder = DownloadFolder();
  const std::string firstPage = fs.BuildPath(fs.BuildPath(folder, s.g_DownloadSettings.g_strPagesFolder), "000001.pdf");
  if (!mc::IsCacheFileValid(firstPage, lngCurWork)) downDoc(lngCurWork);
  // This check covers both the cached file and one just fetched, so a downDoc that brought nothing
  // ends here.
  if (!FileOpens(firstPage, FileKind::kPdf)) return;
  const std::string frontPage = FrontPageFile();
  if (const int32_t cause = plat::CopyFileBeside(firstPage, frontPage); cause != 0) {
    mc::AddFileWriteFailure(lngCurWork, frontPage, cause);
    return;
  }
  ClaimFile(lngCurWork, FileColumn::kFrontPage);
}

void FrontPageFromFirstImage(int32_t lngCurWork, const std::string& firstImage,
                             const std::function<void(int32_t)>& downDoc) {
  if (!mc::IsCacheFileValid(firstImage, lngCurWork)) downDoc(lngCurWork);
  if (!FileOpens(firstImage, FileKind::kImage)) return;
  const std::string frontPage = FrontPageFile();
  pdf::PdfToolkit& toolkit = mc::ThreadPdf(ThreadAdapterState());
  // The cause starts at 0 and tells two failures apart: nonzero is logged as a failed write of the
  // front page, 0 as a failed conversion.
  if (int32_t cause = 0; !brivo::ConvertImageToPDF(toolkit, firstImage, frontPage, &cause)) {
    if (cause != 0) {
      mc::AddFileWriteFailure(lngCurWork, frontPage, cause);
    } else {
      mc::AddErrInfo(lngCurWork, ThreadAdapterState().Err_ConvertImageToPDF);
    }
    return;
  }
  ClaimFile(lngCurWork, FileColumn::kFrontPage);
}

void NoFrontPage(int32_t lngCurWork) {
  AdapterState& s = ThreadAdapterState();
  // Raised before the bit is touched, so the item is not marked done without a case to hold its
  // status.
  if (!s.g_CaseInfo) com::Raise(com::kErrObjectNotSet, "g_CaseInfo");
  s.g_CaseInfo->SetDocFStatusID("2");
  mc::SetWorkDone(lngCurWork);
}

}  // namespace brivo::adapters
