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

bool MergeDocument(int32_t lngCurWork, const com::Dictionary& files, const com::Dictionary* marks) {
  const std::string document = ColumnFile(FileColumn::kDocument);
  bool made = false;
  int32_t cause = 0;
  const std::string first = files.Count() == 1 ? files.begin()->key.ToString() : std::string();
  const FileVerdict single = first.empty() || marks != nullptr ? FileVerdict{} : CheckFile(first, FileKind::kPdf);
  if (single.Unjudged()) {
    // Never loaded here unjudged: the item fails naming what stopped the check.
    mc::AddErrInfo(lngCurWork, mc::UnjudgedText(first, single.cause));
    return false;
  }
  if (single.Opens()) {
    cause = plat::CopyFileBeside(first, document);
    made = cause == 0;
  } else {
    made = brivo::MergeFilestoPDF(mc::ThreadPdf(ThreadAdapterState()), &files, document, false, marks, &cause);
  }
  // Undone: the item's epilogue records the failed download, after the
  // write's own cause where there is one.
  if (!made) {
    if (cause != 0) mc::AddFileWriteFailure(lngCurWork, document, cause);
    return false;
  }
  return ClaimFile(lngCurWork, FileColumn::kDocument);
}

bool MergeFrontPage(int32_t lngCurWork, const com::Dictionary& firstPages) {
  const std::string frontPage = ColumnFile(FileColumn::kFrontPage);
  int32_t cause = 0;
  if (!brivo::MergeFilestoPDF(mc::ThreadPdf(ThreadAdapterState()), &firstPages, frontPage, true, nullptr, &cause)) {
    if (cause != 0) mc::AddFileWriteFailure(lngCurWork, frontPage, cause);
    return false;
  }
  return ClaimFile(lngCurWork, FileColumn::kFrontPage);
}

}  // namespace brivo::adapters
