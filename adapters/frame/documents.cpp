#include "adapters/frame/documents.h"

#include <cstdio>

#include "adapters/frame/case_objects.h"
#include "adapters/frame/file_claim.h"
#include "adapters/frame/file_verdict.h"
#include "engine/adapter_runtime.h"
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
  const std::string first = files.Count() == 1 ? files.begin()->key.ToString() : std::string();
  const FileVerdict single = first.empty() || marks != nullptr ? FileVerdict{} : CheckFile(first, FileKind::kPdf);
  if (single.Unjudged()) {
    // Never loaded here unjudged: the item fails naming what stopped the check.
    mc::AddErrInfo(lngCurWork, UnjudgedText(first, single.cause));
    return false;
  }
  if (single.Opens()) {
    made = plat::CopyFileBeside(first, document) == 0;
  } else {
    made = mc::MergeFilestoPDF(&files, document, false, marks);
  }
  if (!made) return false;  // undone: the item's epilogue records the failed download
  return ClaimFile(lngCurWork, FileColumn::kDocument);
}

bool MergeFrontPage(int32_t lngCurWork, const com::Dictionary& firstPages) {
  if (!mc::MergeFilestoPDF(&firstPages, ColumnFile(FileColumn::kFrontPage), true, nullptr)) return false;
  return ClaimFile(lngCurWork, FileColumn::kFrontPage);
}

}  // namespace brivo::adapters
