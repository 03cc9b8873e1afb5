#include "adapters/frame/documents.h"

#include <cstdio>

#include "adapters/frame/case_objects.h"
#include "adapters/frame/file_claim.h"
#include "adapters/frame/file_verdict.h"
#include "engine/adapter_runtime.h"
#include "engine/files/pdf_builders.h"
#include "engine/runtime/file_write_failure.h"
#include "platform/fd/file_beside.h"

namespace brivo::adapters {
namespace mc = modCommon;

void NoDocument() {
  CaseInfo& c = ThreadCase();
  c.SetDocFStatusID("2");
  c.SetDocStatusID("2");
  mc::SetWorkDone(wtDownDocFrontPage);
  mc::SetWorkDone(wtDownDoc);
}

std::string Padded(int64_t n, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*lld", digits, static_cast<long long>(n));
  return text;
}

bool MergeFiles(int32_t lngCurWork, const com::Dictionary& files, const std::string& target, bool firstPageOnly,
                const com::Dictionary* marks) {
  int32_t cause = 0;
  std::string unread;
  if (brivo::MergeFilestoPDF(mc::ThreadPdf(ThreadAdapterState()), &files, target, firstPageOnly, marks, &cause,
                             &unread))
    return true;
  // Undone: the item's epilogue records the failed download, after the
  // write's own cause, or the file that could not be read, where known.
  if (cause != 0) {
    mc::AddFileWriteFailure(lngCurWork, target, cause);
  } else if (!unread.empty()) {
    mc::AddErrInfo(lngCurWork, unread);
  }
  return false;
}

bool MergeDocument(int32_t lngCurWork, const com::Dictionary& files, const com::Dictionary* marks) {
  const std::string document = ColumnFile(FileColumn::kDocument);
  const std::string first = files.Count() == 1 ? files.begin()->key.ToString() : std::string();
  const FileVerdict single = first.empty() || marks != nullptr ? FileVerdict{} : CheckFile(first, FileKind::kPdf);
  if (single.Unjudged()) {
    // Never loaded here unjudged: the item fails naming what stopped the check.
    mc::AddErrInfo(lngCurWork, mc::UnjudgedText(first, single.cause));
    return false;
  }
  if (single.Opens()) {
    // Undone: the item's epilogue records the failed download after the write's cause.
    if (const int32_t cause = plat::CopyFileBeside(first, document); cause != 0) {
      mc::AddFileWriteFailure(lngCurWork, document, cause);
      return false;
    }
  } else if (!MergeFiles(lngCurWork, files, document, false, marks)) {
    return false;
  }
  return ClaimFile(lngCurWork, FileColumn::kDocument);
}

bool MergeFrontPage(int32_t lngCurWork, const com::Dictionary& firstPages) {
  if (!MergeFiles(lngCurWork, firstPages, ColumnFile(FileColumn::kFrontPage), true, nullptr)) return false;
  return ClaimFile(lngCurWork, FileColumn::kFrontPage);
}

}  // namespace brivo::adapters
